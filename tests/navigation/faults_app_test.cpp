// The program under faults, run as a user runs it: a download folder that is gone, read-only
// or a file, a full disk, a Data folder that refuses files, damaged packets, status files,
// reply packets and settings, and a process killed in the middle of a rewrite. Each time the
// user is told where it matters, the program goes on working, and nothing waiting is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "formats/status_file.h"
#include "navigation/listings.h"
#include "navigation/packets_fixture.h"
#include "personal/address_book.h"
#include "reading/message_status.h"
#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "replies/outbox_delete.h"
#include "replies/reply_packet.h"
#include "session/add_bbs.h"
#include "session/refresh.h"
#include "session/session.h"
#include "settings/settings.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/child_process.h"
#include "support/compose_ok.h"
#include "support/file_operations.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

bool Shown(const FakePrompts& prompts, const std::string& part) {
    for (const auto& m : prompts.Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

struct FaultApp : NavApp {
    PacketSpec spec = SamplePacket();
    fs::path packet;

    FaultApp() {
        Register(spec);
        packet = AddPacket(spec, "MYBBS.MO1", 60);
        StartBrowser(ctx);
    }

    // The BBS, its packet and area 12 opened, and the first message read.
    void ReadFirstMessage() {
        OpenNode(ctx, "MYBBS");
        OpenNode(ctx, "MYBBS.MO1");
        OpenNode(ctx, "MYBBS.MO1:12");
        browser.list.selected = 0;
        ShowListItem(ctx);
    }

    std::optional<std::string> MarksInPacket() {
        const fs::path check = temp.Path() / "check";
        fs::create_directories(check);
        EmptyFolder(check);
        ExtractAll(packet, check);
        const auto exp = ReadWholeFile(check / "MYBBS.Exp");
        if (!exp) return std::nullopt;
        return FindAreaMarks(*exp, 12);
    }

    // Two waiting messages in Out, owned by MYBBS.
    void WriteOutbox() {
        ReplySpec replies;
        replies.id = "MYBBS";
        for (const char* to : {"Ann", "Bob"}) {
            BuilderReply r;
            r.to = to;
            r.subject = "Hello";
            r.echoTag = "FIDO_CHAT";
            r.text = std::string("For ") + to + "\r\n";
            replies.replies.push_back(r);
        }
        WriteReplyFiles(replies, root / "Out");
        browser.outbox.owner = "MYBBS";
    }
};

TEST(Faults, ARemovedDownloadFolderIsReportedAndTheProgramGoesOn) {
    FaultApp app;
    fs::remove_all(app.downloads);
    OpenNode(app.ctx, "MYBBS");
    EXPECT_TRUE(Shown(app.prompts, "cannot be found"))
        << ::testing::PrintToString(app.prompts.Messages());
    // Opening a packet node left from before tells what is wrong and keeps nothing half-done.
    app.browser.tree.Add("MYBBS", "MYBBS.MO1", "MYBBS.MO1", NodeKind::Packet);
    OpenNode(app.ctx, "MYBBS.MO1");
    EXPECT_TRUE(Shown(app.prompts, "Invalid Blue Wave mail packet"));
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.mik");
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(app.browser.list.Size(), 1u);
}

TEST(Faults, ADownloadFolderThatIsAFileIsReported) {
    FaultApp app;
    NavApp::WriteFile(app.root / "Data" / "MYBBS.dir", app.DownloadFolder() + "MYBBS.MO1/\r\n");
    OpenNode(app.ctx, "MYBBS");
    EXPECT_TRUE(Shown(app.prompts, "cannot be found"));
    EXPECT_EQ(app.browser.list.Size(), 0u);
}

TEST(Faults, AReadOnlyDownloadFolderKeepsTheWaitingMessagesAndTellsAboutTheMarks) {
    FaultApp app;
    app.ReadFirstMessage();
    app.WriteOutbox();
    const std::string packetBefore = NavApp::ReadFile(app.packet);
    const std::string uplBefore = NavApp::ReadFile(app.root / "Out" / "MYBBS.upl");

    const int code = withReadOnlyFolder(app.temp.Path(), app.downloads, [&] {
        // Leaving for the root stores the marks into the packet and packs the outbox: both
        // need the download folder.
        OpenNode(app.ctx, "MyComputer");
        if (!Shown(app.prompts, "The message marks cannot be stored in the packet")) return 1;
        if (!Shown(app.prompts, "The waiting messages stay in the outbox")) return 2;
        if (ReadWholeFile(app.root / "Out" / "MYBBS.upl") != uplBefore) return 3;
        if (!ExistsNoCase(app.root / "Out", "00002.msg")) return 4;
        // Still usable: the BBS lists its packets again.
        OpenNode(app.ctx, "MYBBS");
        if (app.browser.list.Size() != 1) return 5;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(NavApp::ReadFile(app.packet), packetBefore);
    EXPECT_EQ(NavApp::ReadFile(app.root / "Out" / "MYBBS.upl"), uplBefore);
}

TEST(Faults, AFullDiskWhileUnpackingIsReportedAsSuch) {
    FaultApp app;
    app.spec.areas[0].messages[0].text = std::string(200'000, 'x') + "\r\n";
    app.packet = app.AddPacket(app.spec, "MYBBS.MO1", 60);
    OpenNode(app.ctx, "MYBBS");
    const int status = withFileSizeLimit(32 << 10, false, [&] {
        OpenNode(app.ctx, "MYBBS.MO1");
        if (!Shown(app.prompts, "cannot be unpacked")) return 1;
        if (Shown(app.prompts, "Invalid Blue Wave mail packet")) return 2;
        if (app.browser.openPacketMarker != "MYBBS.mik") return 3;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // With room again, the same packet opens.
    OpenNode(app.ctx, "MYBBS.MO1");
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");
    EXPECT_TRUE(app.prompts.Messages().empty());
}

// The marks saved before stay whole in the status file when the disk is full for the new ones.
TEST(Faults, AFullDiskWhileSavingTheMarksIsReportedAndKeepsTheOldStatusFile) {
    FaultApp app;
    app.ReadFirstMessage();
    OpenNode(app.ctx, "MYBBS.MO1:3");  // the first message's mark is saved
    OpenNode(app.ctx, "MYBBS.MO1:12");
    app.browser.list.selected = 1;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
    const fs::path statusFile = app.root / "Work" / "MYBBS.Exp";
    const std::string saved = NavApp::ReadFile(statusFile);
    ASSERT_EQ(FindAreaMarks(saved, 12), std::optional<std::string>("10000"));
    const int status = withFileSizeLimit(1, false, [&] {
        OpenNode(app.ctx, "MYBBS.MO1:3");
        return Shown(app.prompts, "The message marks cannot be saved") ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(NavApp::ReadFile(statusFile), saved);
}

TEST(Faults, AStoreThatRefusesFilesIsReportedWhenABbsIsAdded) {
    FaultApp app;
    fs::remove_all(app.root / "Data");
    NavApp::WriteFile(app.root / "Data", "a file where the folder should be");
    app.prompts.files.push_back(app.packet.string());
    AddBbs(app.ctx);
    EXPECT_TRUE(Shown(app.prompts, "The BBS MYBBS cannot be added"));
    EXPECT_FALSE(Shown(app.prompts, "Invalid Blue Wave mail packet"));
    EXPECT_EQ(app.browser.list.Size(), 0u);
}

TEST(Faults, ATruncatedPacketIsInvalidAndTheOtherPacketsStillOpen) {
    FaultApp app;
    const fs::path good = app.AddPacket(app.spec, "MYBBS.TU1", 30);
    const std::string bytes = NavApp::ReadFile(app.packet);
    NavApp::WriteFile(app.packet, bytes.substr(0, bytes.size() / 2));
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    EXPECT_TRUE(Shown(app.prompts, "Invalid Blue Wave mail packet"));
    OpenNode(app.ctx, "MYBBS.TU1");
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.TU1");
    EXPECT_EQ(app.browser.list.Size(), 4u);  // Personal, New Files and the two areas
}

TEST(Faults, AStatusFileOfGarbageListsUnreadAndTakesTheNewMarks) {
    FaultApp app;
    std::string garbage = "\x01\x02garbage=\xFF\r\r\n12\n=7=abc\0\0zz\r\n999999999999999999=1";
    garbage += std::string(3000, '\x7F');
    app.spec.extraMembers = {{"MYBBS.Exp", garbage}};
    app.packet = app.AddPacket(app.spec, "MYBBS.MO1", 60);
    app.ReadFirstMessage();
    EXPECT_EQ(app.browser.list.Size(), 5u);
    OpenNode(app.ctx, "MyComputer");
    const auto marks = app.MarksInPacket();
    ASSERT_TRUE(marks.has_value());
    EXPECT_EQ(marks->substr(0, 1), "1");
    EXPECT_TRUE(app.prompts.Messages().empty());
}

TEST(Faults, AReplyPacketThatCannotBeReadIsLeftAsItIs) {
    FaultApp app;
    const fs::path reply = app.downloads / "MYBBS.new";
    NavApp::WriteFile(reply, "PK\x03\x04 not really a reply packet");
    OpenNode(app.ctx, "MYBBS");
    EXPECT_TRUE(Shown(app.prompts, "cannot be read"));
    EXPECT_EQ(NavApp::ReadFile(reply), "PK\x03\x04 not really a reply packet");
    OpenNode(app.ctx, "MYBBS.MO1");
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");
}

// A reply packet whose records and entries name files outside Out: nothing outside Out is
// read as a message, written or deleted, whatever the user does with the rows.
TEST(Faults, AReplyPacketNamingFilesOutsideOutTouchesNothingOutside) {
    FaultApp app;
    const fs::path descriptor = app.root / "Data" / "MYBBS.dir";
    const std::string descriptorBefore = NavApp::ReadFile(descriptor);
    std::string upl = SerializeUplHeader(MakeUplHeader("", ""));
    for (const char* name :
         {"../Data/MYBBS.dir", "/etc/passwd", "..\\Data\\MYBBS.dir", "00001.msg"}) {
        UplRecord r;
        r.to = "Ann";
        r.subject = name;
        r.fileName = name;
        upl += SerializeUplRecord(r);
    }
    // An entry that would land outside Out: the reply packet is not loaded at all, since the
    // next packing would drop it without a word. An entry in a folder of its own whose last name
    // no other entry has is taken under that name.
    const fs::path reply = app.downloads / "MYBBS.new";
    WriteZip(reply, {{"MYBBS.upl", upl},
                     {"00001.msg", "Hello\r\n"},
                     {"../Data/MYBBS.dir", "hijacked"},
                     {"sub/00002.msg", "x"}});
    const std::string hostile = NavApp::ReadFile(reply);
    OpenNode(app.ctx, "MYBBS");
    EXPECT_TRUE(Shown(app.prompts, "../Data/MYBBS.dir"));
    EXPECT_FALSE(Shown(app.prompts, "sub/00002.msg"));
    EXPECT_TRUE(ListFiles(app.root / "Out", "*").empty());
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(NavApp::ReadFile(reply), hostile);
    EXPECT_EQ(NavApp::ReadFile(descriptor), descriptorBefore);

    // Records alone naming paths: loaded, and only the plain name is ever touched.
    WriteZip(reply, {{"MYBBS.upl", upl}, {"00001.msg", "Hello\r\n"}});
    app.prompts.shown.clear();
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS:outbox");
    // Only the outbox's own message file is listed; the user is told of the others once.
    ASSERT_EQ(app.browser.list.Size(), 1u);
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_EQ(app.prompts.Messages()[0].rfind("3 waiting message(s) of ", 0), 0u);
    for (int i = 0; i < 1; ++i) {
        app.browser.list.selected = i;
        ShowListItem(app.ctx);
        app.messagePane.plain = "overwritten\n";
        app.browser.replyModified = true;
        SaveEditedReply(app.ctx);
    }
    for (int i = 0; i < 1; ++i) {
        OpenNode(app.ctx, "MYBBS:outbox");
        app.browser.list.selected = 0;
        app.prompts.answers = {Answer::Yes};
        DeleteWaitingMessage(app.ctx);
    }
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(NavApp::ReadFile(descriptor), descriptorBefore);
    EXPECT_FALSE(fs::exists(app.root / "MYBBS.dir"));
    EXPECT_EQ(std::vector<std::string>(ListFiles(app.root / "Data", "*")),
              (std::vector<std::string>{"MYBBS.dir", "MYBBS.inf"}));
}

TEST(Faults, ASettingsFileOfGarbageReadsAsDefaultsAndIsWrittenBack) {
    FaultApp app;
    const fs::path ini = app.root / "Velmorinth.ini";
    std::string garbage = "\xFF\xFE[Velmorinth\r\n=\r\nSortingColumn=\x01\x02\r\nWinState=9e99\r\n";
    garbage += std::string(5000, '\0');
    NavApp::WriteFile(ini, garbage);
    const LoadedSettings loaded = LoadSettings(ini, {});
    EXPECT_EQ(loaded.settings.SortingColumn, 0);
    EXPECT_EQ(loaded.window.winState, 0);
    EXPECT_EQ(loaded.settings.ReplyString, Settings{}.ReplyString);
    Settings chosen = loaded.settings;
    chosen.SortingColumn = 2;
    ASSERT_TRUE(WriteSettings(ini, chosen, loaded.window));
    EXPECT_EQ(LoadSettings(ini, {}).settings.SortingColumn, 2);
}

// Each rewrite of the program, killed once the new file has 4 bytes: the old file stays whole.
TEST(Faults, AProcessKilledInTheMiddleOfAWriteLeavesTheOldFileWhole) {
    FaultApp app;
    app.ReadFirstMessage();
    OpenNode(app.ctx, "MYBBS.MO1:3");  // the marks of area 12 are in Work now
    app.WriteOutbox();
    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    const fs::path book = app.root / "Data" / "MYBBS.abk";
    ASSERT_TRUE(AppendAddressBookEntry(app.folder, "MYBBS", {"Ann", "2:332/7", "friend"}));
    const fs::path ini = app.root / "Velmorinth.ini";
    ASSERT_TRUE(WriteSettings(ini, app.settings, app.window));
    const fs::path status = app.root / "Work" / "MYBBS.Exp";

    const std::vector<fs::path> files = {app.downloads / "MYBBS.new", status, book, ini,
                                         app.packet};
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(NavApp::ReadFile(f));
    ASSERT_FALSE(before[1].empty());

    const std::vector<std::pair<std::string, std::function<void()>>> writes = {
        {"reply packet",
         [&] {
             NavApp::WriteFile(app.root / "Out" / "00003.msg", "one more\r\n");
             BuildReplyPacket(app.ctx);
         }},
        {"status file",
         [&] {
             OpenNode(app.ctx, "MYBBS.MO1:12");
             for (int i = 0; i < 5; ++i) {
                 app.browser.list.selected = i;
                 MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
             }
             OpenNode(app.ctx, "MYBBS.MO1:3");
         }},
        {"address book",
         [&] {
             AppendAddressBookEntry(app.folder, "MYBBS", {"Bob", "1:105/42", "x"});
         }},
        {"settings",
         [&] {
             Settings changed = app.settings;
             changed.ReplyString = "changed";
             WriteSettings(ini, changed, app.window);
         }},
        {"marks into the packet", [&] { StoreStatusInPacket(app.ctx); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const int code = withFileSizeLimit(4, true, [&] {
            write();
            return 0;
        });
        EXPECT_TRUE(WIFSIGNALED(code) && WTERMSIG(code) == SIGXFSZ) << code;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(NavApp::ReadFile(files[i]), before[i]) << files[i];
    }
}

// The program as it starts again from the files a run left.
void Restart(FaultApp& app) {
    app.browser = Browser{};
    app.prompts = FakePrompts{};
    app.info.Clear();
    app.messagePane.Clear();
    StartBrowser(app.ctx);
}

// The text of each waiting message of Out by its record, in record order; "<missing>" for a
// record whose text is not there.
std::vector<std::string> WaitingTexts(const fs::path& out) {
    std::vector<std::string> texts;
    const auto upl = ReadWholeFile(out / "MYBBS.upl");
    if (!upl) return texts;
    for (const UplRecord& r : ReadUplRecords(*upl))
        texts.push_back(ReadWholeFile(out / FieldText(r.fileName)).value_or("<missing>"));
    return texts;
}

std::vector<RowKind> RowKinds(const Browser& b) {
    std::vector<RowKind> kinds;
    for (const Row& row : b.list.Rows()) kinds.push_back(row.kind);
    return kinds;
}

// A session over an outbox loaded from the reply packet: a mark, a new message, "Save
// Replies", the root, the exit. Killed before each of its file operations in turn, the next
// start still has every waiting message with its whole text and every mark stored.
TEST(Faults, AKillBetweenAnyTwoFileOperationsLosesNoReplyAndNoMark) {
    bool finished = false;
    for (long n = 1; !finished && n < 400; ++n) {
        SCOPED_TRACE("killed before file operation " + std::to_string(n));
        FaultApp app;
        app.spec.areas[0].flags |= kAreaMayPost;
        app.Register(app.spec);
        app.AddPacket(app.spec, "MYBBS.MO1", 60);
        // The earlier run: two waiting messages, the first message of area 12 read.
        app.ReadFirstMessage();
        app.WriteOutbox();
        CloseBrowser(app.ctx);
        Restart(app);
        const std::vector<std::string> saved = {"For Ann\r\n", "For Bob\r\n"};
        const std::vector<RowKind> marksBefore = {RowKind::ReadMessage, RowKind::UnreadMessage,
                                                  RowKind::UnreadMessage, RowKind::UnreadMessage,
                                                  RowKind::UnreadMessage};

        enum Step { kLoaded, kMarked, kMarksSaved, kWritten, kPacked, kCleared, kClosed };
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const auto done = [&](char step) { (void)!::write(fds[1], &step, 1); };
            app.prompts.answers = {Answer::No};
            KillBeforeFileOperation(n);
            OpenNode(app.ctx, "MYBBS");
            done(kLoaded);
            OpenNode(app.ctx, "MYBBS.MO1");
            OpenNode(app.ctx, "MYBBS.MO1:12");
            app.browser.list.selected = 2;
            MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
            done(kMarked);
            OpenNode(app.ctx, "MYBBS.MO1:3");
            done(kMarksSaved);
            auto form = OpenNewMessage(app.ctx);
            if (!form || !form->SelectAreaNumber(12)) ::_exit(2);
            form->to.text = "Cid";
            form->subject.text = "Third";
            if (!ComposeOk(app.ctx, *form)) ::_exit(3);
            done(kWritten);
            BuildReplyPacket(app.ctx);
            done(kPacked);
            OpenNode(app.ctx, "MyComputer");
            done(kCleared);
            CloseBrowser(app.ctx);
            done(kClosed);
            ::_exit(0);
        }
        ::close(fds[1]);
        int reached = -1;
        for (char step; ::read(fds[0], &step, 1) == 1;) reached = step;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished = WIFEXITED(status);
        ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0
                             : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << status;

        Restart(app);
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        const std::vector<std::string> texts = WaitingTexts(app.root / "Out");
        ASSERT_GE(texts.size(), saved.size());
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), saved);
        // The new message counts from the moment its record and text are written.
        if (reached >= kWritten) {
            EXPECT_EQ(texts.size(), 3u);
        }
        EXPECT_LE(texts.size(), 3u);
        for (const auto& text : texts) EXPECT_NE(text, "<missing>");

        OpenNode(app.ctx, "MYBBS.MO1");
        OpenNode(app.ctx, "MYBBS.MO1:12");
        std::vector<RowKind> marksAfter = marksBefore;
        marksAfter[2] = RowKind::RepliedMessage;
        const std::vector<RowKind> now = RowKinds(app.browser);
        if (reached >= kMarksSaved) {
            EXPECT_EQ(now, marksAfter);
        } else {
            EXPECT_TRUE(now == marksBefore || now == marksAfter);
        }
    }
    EXPECT_TRUE(finished);
}

// Deleting the last waiting message, killed before each of its file operations: the next start
// has the message whole or not at all, and never an outbox it can neither list nor pack.
TEST(Faults, AKillWhileTheLastWaitingMessageIsDeletedStrandsNoOutbox) {
    bool finished = false;
    for (long n = 1; !finished && n < 50; ++n) {
        SCOPED_TRACE("killed before file operation " + std::to_string(n));
        FaultApp app;
        ReplySpec one;
        one.id = "MYBBS";
        BuilderReply r;
        r.to = "Ann";
        r.subject = "Hello";
        r.echoTag = "FIDO_CHAT";
        r.text = "For Ann\r\n";
        one.replies.push_back(r);
        WriteReplyPacket(one, app.downloads / "MYBBS.new");
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        OpenNode(app.ctx, "MYBBS:outbox");
        ASSERT_EQ(app.browser.list.Size(), 1u);
        const pid_t pid = ::fork();
        if (pid == 0) {
            app.browser.list.selected = 0;
            app.prompts.answers = {Answer::Yes};
            KillBeforeFileOperation(n);
            DeleteSelectedWaitingMessage(app.ctx);
            OpenNode(app.ctx, "MYBBS:outbox");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished = WIFEXITED(status);

        Restart(app);
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        EXPECT_FALSE(Shown(app.prompts, "not their record file"));
        const std::vector<std::string> texts = WaitingTexts(app.root / "Out");
        EXPECT_TRUE(texts.empty() || texts == std::vector<std::string>{"For Ann\r\n"})
            << ::testing::PrintToString(texts);
        // Whatever was left, the next packing leaves an outbox that loads.
        OpenNode(app.ctx, "MyComputer");
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        for (const auto& text : WaitingTexts(app.root / "Out")) EXPECT_NE(text, "<missing>");
    }
    EXPECT_TRUE(finished);
}

// Two of three waiting messages deleted at once, killed before each file operation: the one
// kept is there whole at the next start, each deleted one whole or gone, and no record is
// left without its text.
TEST(Faults, AKillWhileSeveralWaitingMessagesAreDeletedKeepsTheRestWhole) {
    bool finished = false;
    int kills = 0;
    for (long n = 1; !finished && n < 80; ++n) {
        SCOPED_TRACE("killed before file operation " + std::to_string(n));
        FaultApp app;
        ReplySpec three;
        three.id = "MYBBS";
        for (const char* to : {"Ann", "Bob", "Cid"}) {
            BuilderReply r;
            r.to = to;
            r.subject = "Hello";
            r.echoTag = "FIDO_CHAT";
            r.text = std::string("For ") + to + "\r\n";
            three.replies.push_back(r);
        }
        WriteReplyPacket(three, app.downloads / "MYBBS.new");
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        OpenNode(app.ctx, "MYBBS:outbox");
        ASSERT_EQ(app.browser.list.Size(), 3u);
        const pid_t pid = ::fork();
        if (pid == 0) {
            app.browser.list.selected = 0;
            app.browser.list.chosen = {0, 2};
            app.prompts.answers = {Answer::Yes};
            KillBeforeFileOperation(n);
            DeleteSelectedWaitingMessage(app.ctx);
            OpenNode(app.ctx, "MyComputer");  // packs what is left
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        finished = WIFEXITED(status);
        kills += finished ? 0 : 1;

        Restart(app);
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "MYBBS");
        const std::vector<std::string> texts = WaitingTexts(app.root / "Out");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "For Bob\r\n"), texts.end())
            << ::testing::PrintToString(texts);
        for (const auto& text : texts) {
            EXPECT_NE(text, "<missing>");
            EXPECT_TRUE(text == "For Ann\r\n" || text == "For Bob\r\n" || text == "For Cid\r\n")
                << text;
        }
        if (finished) {
            EXPECT_EQ(texts, std::vector<std::string>{"For Bob\r\n"});
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(kills, 3);  // the deletions and the packing did file operations to stop between
}

}  // namespace
}  // namespace vm::testing
