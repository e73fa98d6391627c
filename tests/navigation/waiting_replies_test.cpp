// Waiting replies under every path a user takes: the reply packet question, a load of a reply
// packet that fails or is cut short, reply packets and outboxes of other readers (their names in
// other letters, their own message file names, fields we never write), and download folders a
// descriptor cannot name. Nothing waiting may be lost, and the user is told what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "navigation/packets_fixture.h"
#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "replies/outbox_delete.h"
#include "replies/reply_packet.h"
#include "replies/write_reply.h"
#include "session/add_bbs.h"
#include "session/refresh.h"
#include "support/compose_ok.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/child_process.h"
#include "support/raw_bytes.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

// Upload records as another reader lays them out, field by field, with the fields this program
// never writes filled in: the is-reply bit, a reply-to number, a user area, a netmail
// destination text.
struct ForeignReply {
    std::string from = "John Reader", to = "Ann Other", subject = "Re: Your point";
    unsigned zone = 2, net = 332, node = 7, point = 1;
    unsigned attributes = 2 | 16 | 32;  // private, netmail, is-reply
    std::uint32_t date = 1'700'000'000, replyTo = 1234;
    std::string file = "STDBB001.TXT", echoTag = "NETMAIL";
    unsigned areaFlags = kAreaScanning | kAreaNetmail | kAreaPost;
    std::string userArea = "12", netDest = "ann@example.org";
    unsigned networkType = 1;
};

std::string ForeignUpl(const std::vector<ForeignReply>& replies) {
    std::string bytes = Field("", 10) + Field("1.0", 20) + '\x02' + '\x00' +
                        Field("MultiMail/Linux", 80) + Word(256) + Word(320) +
                        Field("John Reader", 44) + Field("Johnny", 44) + Field("MultiMail", 16) +
                        std::string(36, '\0');
    for (const ForeignReply& r : replies) {
        bytes += Field(r.from, 36) + Field(r.to, 36) + Field(r.subject, 72) + Word(r.zone) +
                 Word(r.net) + Word(r.node) + Word(r.point) + Word(r.attributes) + Word(0) +
                 Long(r.date) + Long(r.replyTo) + Field(r.file, 13) + Field(r.echoTag, 21) +
                 Word(r.areaFlags) + Field("", 13) + Field(r.userArea, 6) +
                 static_cast<char>(r.networkType) + Field(r.netDest, 100);
    }
    return bytes;
}

bool Shown(const FakePrompts& prompts, const std::string& part) {
    for (const auto& m : prompts.Messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

struct RepliesApp : NavApp {
    PacketSpec spec = SamplePacket();

    RepliesApp() {
        spec.areas[0].flags |= kAreaPost | kAreaEcho;
        BuilderArea netmail;
        netmail.number = "1";
        netmail.echoTag = "NETMAIL";
        netmail.title = "Netmail";
        netmail.flags = kAreaScanning | kAreaNetmail | kAreaPost;
        netmail.messages = {Msg("Ann Other", "John Reader", "Your point")};
        spec.areas.push_back(netmail);
        Register(spec);
        AddPacket(spec, "MYBBS.MO1", 60);
        StartBrowser(ctx);
    }

    fs::path Out() const { return root / "Out"; }
    std::vector<std::string> OutFiles() const { return ListFiles(root / "Out", "*"); }
    std::vector<std::string> ReplyPackets() const { return ListFiles(downloads, "*.new"); }

    std::vector<std::string> EntriesOf(const fs::path& zip) {
        const fs::path into = temp.Path() / "entries";
        fs::create_directories(into);
        EmptyFolder(into);
        EXPECT_TRUE(ExtractAll(zip, into).ok) << zip;
        return ListFiles(into, "*");
    }

    void OpenBbs(Answer answer) {
        prompts.answers = {answer};
        OpenNode(ctx, "MYBBS");
    }
};

// Another reader's reply packet of `count` replies: `mybbs.new` holding `mybbs.upl` and the
// texts STDBB001.TXT, STDBB002.TXT, ... The text of reply `big` (from 1) is `bigSize` bytes.
fs::path WriteForeignReplyPacket(const RepliesApp& app, int count, int big = 0,
                                 std::size_t bigSize = 0) {
    std::vector<ForeignReply> replies;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i <= count; ++i) {
        ForeignReply r;
        const std::string number = std::to_string(i);
        const std::string name =
            "STDBB" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number + ".TXT";
        r.file = name;
        r.subject = "Reply " + std::to_string(i);
        replies.push_back(r);
        entries.emplace_back(name, i == big ? std::string(bigSize, 'x')
                                            : "Text of reply " + std::to_string(i) + "\r\n");
    }
    entries.insert(entries.begin(), {"mybbs.upl", ForeignUpl(replies)});
    const fs::path zip = app.downloads / "mybbs.new";
    WriteZip(zip, entries);
    return zip;
}

TEST(WaitingReplies, YesKeepsTheReplacedReplyPacketInDataTheLastOneOnly) {
    RepliesApp app;
    const fs::path first = WriteForeignReplyPacket(app, 2);
    const std::string firstBytes = NavApp::ReadFile(first);
    app.OpenBbs(Answer::Yes);
    ASSERT_EQ(app.prompts.Questions(),
              std::vector<std::string>{
                  "Reply Packet found. Do you want delete it and create a new one?"});
    EXPECT_TRUE(app.prompts.shown[0].defaultNo);
    EXPECT_TRUE(app.ReplyPackets().empty());
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.new"), firstBytes);

    WriteForeignReplyPacket(app, 3);
    const std::string secondBytes = NavApp::ReadFile(first);
    app.OpenBbs(Answer::Yes);
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.new"), secondBytes);
    EXPECT_EQ(ListFiles(app.root / "Data", "*.new").size(), 1u);

    // Brought back as the help page says: copied into the download folder, then "No".
    fs::copy_file(app.root / "Data" / "MYBBS.new", app.downloads / "MYBBS.new");
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    EXPECT_EQ(app.browser.list.Size(), 3u);
}

// Two reply packets of one BBS in other letters (another reader's older `mybbs.new`, a newer
// `MYBBS.NEW`): the newest is the reply packet, the older one moves into Data under a name of
// its own, and neither comes back over the other.
TEST(WaitingReplies, AnOlderReplyPacketBesideTheNewestMovesIntoDataUnderItsOwnName) {
    RepliesApp app;
    fs::rename(WriteForeignReplyPacket(app, 3), app.downloads / "MYBBS.NEW");
    const std::string newerBytes = NavApp::ReadFile(app.downloads / "MYBBS.NEW");
    const fs::path older = WriteForeignReplyPacket(app, 2);
    const std::string olderBytes = NavApp::ReadFile(older);
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24));

    app.OpenBbs(Answer::Yes);
    EXPECT_EQ(app.prompts.Questions().size(), 1u);
    EXPECT_TRUE(app.ReplyPackets().empty());
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.new"), newerBytes);
    const auto copies = ListFiles(app.root / "Data", "mybbs.new.*.old");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / copies[0]), olderBytes);
    EXPECT_TRUE(Shown(app.prompts, (app.root / "Data" / copies[0]).string()));

    // The next visit finds no reply packet, and the backup of the newer one stays.
    app.prompts.shown.clear();
    OpenNode(app.ctx, "MyComputer");
    app.OpenBbs(Answer::Yes);
    EXPECT_TRUE(app.prompts.Questions().empty());
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.new"), newerBytes);

    // Brought back as the help page says: copied into the download folder, then "No".
    fs::copy_file(app.root / "Data" / copies[0], app.downloads / "mybbs.new");
    OpenNode(app.ctx, "MyComputer");
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    EXPECT_EQ(app.browser.list.Size(), 2u);
}

TEST(WaitingReplies, AnOlderReplyPacketThatCannotMoveStaysAndIsNamed) {
    RepliesApp app;
    fs::rename(WriteForeignReplyPacket(app, 3), app.downloads / "MYBBS.NEW");
    const fs::path older = WriteForeignReplyPacket(app, 2);
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24));
    const int code = withReadOnlyFolder(app.temp.Path(), app.root / "Data", [&] {
        app.OpenBbs(Answer::No);
        if (!Shown(app.prompts, "cannot be moved")) return 1;
        if (!Shown(app.prompts, older.string())) return 2;
        if (app.ReplyPackets().size() != 2) return 3;
        OpenNode(app.ctx, "MYBBS:outbox");
        return app.browser.list.Size() == 3 ? 0 : 4;  // the newest is loaded
    });
    EXPECT_EQ(code, 0);
}

TEST(WaitingReplies, YesWithoutRoomForTheBackupKeepsTheReplyPacketAndLoadsIt) {
    RepliesApp app;
    const fs::path reply = WriteForeignReplyPacket(app, 2);
    const std::string before = NavApp::ReadFile(reply);
    const int code = withReadOnlyFolder(app.temp.Path(), app.root / "Data", [&] {
        app.OpenBbs(Answer::Yes);
        if (!Shown(app.prompts, "cannot be kept as a backup")) return 1;
        if (NavApp::ReadFile(reply) != before) return 2;
        OpenNode(app.ctx, "MYBBS:outbox");
        return app.browser.list.Size() == 2 ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
}

// A load that fails part-way leaves nothing of the reply packet in Out, tells why, and the
// reply packet survives every later step: writing, leaving for the root, the exit.
TEST(WaitingReplies, AFailedLoadRemovesWhatWasUnpackedAndKeepsTheReplyPacket) {
    using Body = std::function<int()>;
    struct Case {
        std::string name;
        std::function<int(RepliesApp&, const fs::path&, const Body&)> run;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"damaged entry",
         [](RepliesApp&, const fs::path& reply, const Body& body) {
             std::string bytes = NavApp::ReadFile(reply);
             const std::size_t name = bytes.find("STDBB003.TXT");
             const std::size_t header = name - 30;
             const std::size_t extra = static_cast<unsigned char>(bytes[header + 28]) |
                                       static_cast<unsigned char>(bytes[header + 29]) << 8;
             for (std::size_t i = name + 12 + extra; i < name + 12 + extra + 4; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             NavApp::WriteFile(reply, bytes);
             return body();
         },
         "it holds entries that cannot be unpacked (STDBB003.TXT)"},
        {"full disk",
         [](RepliesApp&, const fs::path&, const Body& body) {
             const int status = withFileSizeLimit(64 << 10, false, body);
             return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
         },
         "cannot be unpacked into the outbox"},
        {"read-only outbox",
         [](RepliesApp& app, const fs::path&, const Body& body) {
             return withReadOnlyFolder(app.temp.Path(), app.root / "Out", body);
         },
         "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepliesApp app;
        const fs::path reply = WriteForeignReplyPacket(app, 5, 4, 200'000);
        std::string before;
        const int code = c.run(app, reply, [&] {
            before = NavApp::ReadFile(reply);
            app.OpenBbs(Answer::No);
            if (!Shown(app.prompts, c.told)) return 1;
            if (!Shown(app.prompts, "it is left in the download folder as it is")) return 2;
            if (!app.OutFiles().empty()) return 3;
            // Nothing can be written over it: a new message is refused, with the reason.
            OpenNode(app.ctx, "MYBBS:outbox");
            if (OpenNewMessage(app.ctx)) return 4;
            if (!Shown(app.prompts, "could not be loaded into the outbox")) return 5;
            OpenNode(app.ctx, "MyComputer");
            CloseBrowser(app.ctx);
            return NavApp::ReadFile(reply) == before ? 0 : 6;
        });
        EXPECT_EQ(code, 0) << ::testing::PrintToString(app.prompts.Messages());
        EXPECT_EQ(NavApp::ReadFile(reply), before.empty() ? NavApp::ReadFile(reply) : before);
        EXPECT_EQ(app.ReplyPackets(), std::vector<std::string>{"mybbs.new"});
    }
}

// Killed while 400 waiting replies are unpacked: the next start removes the part in Out
// instead of packing it over the reply packet, and the replies all come back.
TEST(WaitingReplies, ALoadCutShortByAKillIsUndoneAtTheNextStart) {
    RepliesApp app;
    const fs::path reply = WriteForeignReplyPacket(app, 400, 160, 200'000);
    const std::string before = NavApp::ReadFile(reply);
    const int status = withFileSizeLimit(150 << 10, true, [&] {
        app.OpenBbs(Answer::No);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_GT(app.OutFiles().size(), 100u);  // the part the killed run left

    app.browser = Browser{};  // the next start
    StartBrowser(app.ctx);
    EXPECT_TRUE(Shown(app.prompts, "was cut short"));
    EXPECT_TRUE(app.OutFiles().empty());
    EXPECT_EQ(NavApp::ReadFile(reply), before);

    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    EXPECT_EQ(app.browser.list.Size(), 400u);
    CloseBrowser(app.ctx);
    EXPECT_EQ(app.EntriesOf(reply).size(), 401u);
}

// Killed as it began writing the load marker, the program leaves only that marker's temporary
// in Out: the next start loads the reply packet as if nothing had happened, and the temporary
// never reaches the BBS.
TEST(WaitingReplies, AKillWhileMarkingALoadLeavesNoOutbox) {
    RepliesApp app;
    const fs::path reply = WriteForeignReplyPacket(app, 3);
    fs::create_directories(app.Out());
    NavApp::WriteFile(app.Out() / "ReplyPacket.loading.0123456789abcdef.tmp", "/home/john/dow");

    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    EXPECT_EQ(app.browser.list.Size(), 3u);
    EXPECT_TRUE(app.prompts.Messages().empty());
    CloseBrowser(app.ctx);
    EXPECT_EQ(app.EntriesOf(reply).size(), 4u);
    EXPECT_TRUE(app.OutFiles().empty());
}

// Message files without their records (an outbox another program emptied of them) are not an
// outbox: packed, they would replace every waiting message of the reply packet.
TEST(WaitingReplies, AnOutboxWithoutItsRecordsIsNeverPackedOverTheReplyPacket) {
    RepliesApp app;
    const fs::path reply = WriteForeignReplyPacket(app, 3);
    const std::string before = NavApp::ReadFile(reply);
    app.OpenBbs(Answer::No);
    fs::remove(app.Out() / "mybbs.upl");
    EXPECT_FALSE(BuildReplyPacket(app.ctx));
    EXPECT_TRUE(Shown(app.prompts, "not their record file"));
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(NavApp::ReadFile(reply), before);
    EXPECT_EQ(app.OutFiles().size(), 3u);
}

// One BBS, one reply packet, whatever letters a reader spelt it in.
// A download arriving while the BBS is shown lists it; the program's own reply packet written
// there starts nothing, and neither asks the reply packet question again.
TEST(WaitingReplies, ANewDownloadIsListedWithoutPackingOrAsking) {
    RepliesApp app;
    WriteForeignReplyPacket(app, 2);
    app.OpenBbs(Answer::No);
    ASSERT_EQ(app.prompts.Questions().size(), 1u);

    app.AddPacket(app.spec, "MYBBS.TU2");
    EXPECT_TRUE(RelistDownloadFolder(app.ctx, "MYBBS"));
    EXPECT_NE(app.RowIndex("MYBBS.TU2"), -1);
    EXPECT_TRUE(app.browser.tree.Find("MYBBS.TU2"));
    EXPECT_EQ(app.browser.countText, "2 object(s)");

    ASSERT_TRUE(BuildReplyPacket(app.ctx));  // the program's own write in the folder
    EXPECT_FALSE(RelistDownloadFolder(app.ctx, "MYBBS"));
    EXPECT_EQ(app.prompts.Questions().size(), 1u);
    EXPECT_EQ(app.OutFiles().size(), 3u);
    EXPECT_EQ(app.EntriesOf(app.downloads / "mybbs.new"), app.OutFiles());
}

TEST(WaitingReplies, AReplyPacketInOtherLettersIsReplacedWhereItIs) {
    RepliesApp app;
    const fs::path reply = WriteForeignReplyPacket(app, 2);  // mybbs.new of another reader
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    app.browser.list.selected = 0;
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(app.ReplyPackets(), std::vector<std::string>{"mybbs.new"});
    EXPECT_EQ(app.EntriesOf(reply), (std::vector<std::string>{"mybbs.upl", "STDBB002.TXT"}));

    // Out left by a crash as mybbs.upl, newer than the MYBBS.new on disk: kept, and packed over
    // that one reply packet.
    fs::rename(reply, app.downloads / "MYBBS.new");
    ASSERT_TRUE(ExtractAll(app.downloads / "MYBBS.new", app.Out()).ok);
    NavApp::WriteFile(app.Out() / "STDBB002.TXT", "Newer text\r\n");
    app.browser = Browser{};
    StartBrowser(app.ctx);
    EXPECT_EQ(app.ReplyPackets(), std::vector<std::string>{"MYBBS.new"});
    ASSERT_TRUE(ExtractAll(app.downloads / "MYBBS.new", app.temp.Path()).ok);
    EXPECT_EQ(NavApp::ReadFile(app.temp.Path() / "STDBB002.TXT"), "Newer text\r\n");
}

// MultiMail's reply packet: `mybbs.new` holding `MYBBS.UPL` and `00000.MSG`. Our message joins
// its own, numbered after it, and both travel back in the one reply packet.
TEST(WaitingReplies, AMultiMailReplyPacketTakesOurMessageBesideItsOwn) {
    RepliesApp app;
    ForeignReply theirs;
    theirs.to = "Anna Berg";
    theirs.subject = "Re: Meeting on Saturday";
    theirs.zone = theirs.net = theirs.node = theirs.point = 0;
    theirs.attributes = 0;
    theirs.replyTo = 0;
    theirs.file = "00000.MSG";
    theirs.echoTag = "FIDO_CHAT";
    theirs.areaFlags = 0;
    theirs.userArea = theirs.netDest = "";
    theirs.networkType = 0;
    const std::string upl = ForeignUpl({theirs});
    WriteZip(app.downloads / "mybbs.new",
             {{"MYBBS.UPL", upl}, {"00000.MSG", " AB> John,\r\n\r\nHello from MultiMail\r\n"}});
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1:12");
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SelectAreaNumber(12));
    form->subject.text = "Ours";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    ASSERT_EQ(app.browser.list.Size(), 2u);
    EXPECT_EQ(app.browser.list.Rows()[0].Cell(3), "Re: Meeting on Saturday");

    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(app.ReplyPackets(), std::vector<std::string>{"mybbs.new"});
    EXPECT_EQ(app.EntriesOf(app.downloads / "mybbs.new"),
              (std::vector<std::string>{"00000.MSG", "00001.msg", "MYBBS.UPL"}));
    const std::string packed = NavApp::ReadFile(app.temp.Path() / "entries" / "MYBBS.UPL");
    ASSERT_EQ(packed.size(), 256u + 2 * 320u);
    EXPECT_EQ(packed.substr(0, 256 + 320), upl);
    EXPECT_EQ(FieldText(ParseUplRecord(std::string_view(packed).substr(256 + 320)).fileName),
              "00001.msg");
}

// Another reader's waiting messages with their own text names are listed, shown, edited and
// deleted like ours; our numbering goes on from our own names.
TEST(WaitingReplies, AnotherReadersMessageFilesAreListedShownEditedAndDeleted) {
    RepliesApp app;
    WriteForeignReplyPacket(app, 2);
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MYBBS:outbox");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    EXPECT_EQ(app.browser.list.Rows()[1].Cell(3), "Reply 2");
    EXPECT_TRUE(app.prompts.Messages().empty());

    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_NE((app.messagePane.rtf + app.messagePane.plain).find("Text of reply 1"), std::string::npos);
    app.messagePane.plain = "Changed text\n";
    app.browser.replyModified = true;
    ASSERT_TRUE(SaveEditedReply(app.ctx));
    EXPECT_EQ(NavApp::ReadFile(app.Out() / "STDBB001.TXT"), "Changed text\r\n");

    app.browser.list.selected = 1;
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    EXPECT_EQ(app.browser.list.Size(), 1u);
    EXPECT_FALSE(fs::exists(app.Out() / "STDBB002.TXT"));
    EXPECT_EQ(NextMessageFileNameIn(app.Out()), "00001.msg");
}

// "Edit Header" changes what the dialog shows and nothing else of another reader's record.
TEST(WaitingReplies, EditHeaderKeepsEveryFieldTheDialogDoesNotEdit) {
    RepliesApp app;
    WriteForeignReplyPacket(app, 1);
    app.OpenBbs(Answer::No);
    const std::string before = NavApp::ReadFile(app.Out() / "mybbs.upl");
    OpenNode(app.ctx, "MYBBS:outbox");
    app.browser.list.selected = 0;
    auto form = OpenEditHeader(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isPrivate);  // a private netmail stays private
    form->subject.text = "Re: Your point, again";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));

    std::string expected = before;
    expected.replace(256 + 72, 72, Field("Re: Your point, again", 72));
    EXPECT_EQ(NavApp::ReadFile(app.Out() / "mybbs.upl"), expected);
}

// A folder whose name a one-line descriptor cannot keep is refused; a descriptor line without
// its trailing separator still names the folder the reply packet goes into.
TEST(WaitingReplies, DownloadFoldersAreJoinedAsPathsAndALineBreakIsRefused) {
    RepliesApp app;
    const fs::path broken = app.temp.Path() / "x\ndl";
    fs::create_directories(broken);
    PacketSpec demo = SamplePacket("DEMO");
    WritePacket(demo, broken / "DEMO.MO1");
    app.prompts.files.push_back((broken / "DEMO.MO1").string());
    AddBbs(app.ctx);
    EXPECT_TRUE(Shown(app.prompts, "its name holds a line break"));
    EXPECT_FALSE(fs::exists(app.root / "Data" / "DEMO.dir"));
    EXPECT_FALSE(WriteBbsDescriptor(app.folder, "DEMO", broken.string() + "/"));

    NavApp::WriteFile(app.root / "Data" / "MYBBS.dir", app.downloads.string() + "\r\n");
    WriteForeignReplyPacket(app, 1);
    app.OpenBbs(Answer::No);
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(app.ReplyPackets(), std::vector<std::string>{"mybbs.new"});
    EXPECT_TRUE(ListFiles(app.temp.Path(), "*.new").empty());
}

// "New Bbs" says what failed when the packet is good but cannot be unpacked.
TEST(WaitingReplies, NewBbsTellsAFullDiskOrAnUnwritableScratchFolderFromABadPacket) {
    RepliesApp app;
    PacketSpec demo = SamplePacket("DEMO");
    demo.areas[0].messages[0].text = std::string(200'000, 'x') + "\r\n";
    const fs::path packet = app.downloads / "DEMO.MO1";
    WritePacket(demo, packet);
    struct Case {
        std::string name;
        std::function<int(const std::function<int()>&)> fault;
    };
    const std::vector<Case> cases = {
        {"full disk",
         [&](const std::function<int()>& body) {
             const int status = withFileSizeLimit(64 << 10, false, body);
             return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
         }},
        {"read-only TmpWork",
         [&](const std::function<int()>& body) {
             fs::create_directories(app.root / "TmpWork");
             return withReadOnlyFolder(app.temp.Path(), app.root / "TmpWork", body);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int code = c.fault([&] {
            app.prompts.files.push_back(packet.string());
            AddBbs(app.ctx);
            if (!Shown(app.prompts, "cannot be unpacked into")) return 1;
            if (Shown(app.prompts, "Invalid Blue Wave mail packet")) return 2;
            return fs::exists(app.root / "Data" / "DEMO.dir") ? 3 : 0;
        });
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
}  // namespace vm::testing
