// Marks the packet archive cannot take are kept in Data and come back when the packet is
// opened again, until a store into the archive succeeds and the kept copy goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "formats/status_file.h"
#include "navigation/packets_fixture.h"
#include "reading/message_status.h"
#include "reading/viewer.h"
#include "replies/reply_packet.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/store.h"
#include "support/child_process.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<RowKind> kReadAndReplied = {RowKind::ReadMessage, RowKind::UnreadMessage,
                                              RowKind::RepliedMessage, RowKind::UnreadMessage,
                                              RowKind::UnreadMessage};

struct KeptApp : NavApp {
    fs::path packet;
    fs::path kept;

    KeptApp() {
        const PacketSpec spec = SamplePacket();
        Register(spec);
        packet = AddPacket(spec, "MYBBS.MO1", 60);
        kept = root / "Data" / "MYBBS.MO1.Exp";
        StartBrowser(ctx);
    }

    void OpenArea() {
        OpenNode(ctx, "MYBBS");
        OpenNode(ctx, "MYBBS.MO1");
        OpenNode(ctx, "MYBBS.MO1:12");
    }

    // Message 1 read, then stored in the packet by leaving it; message 3 marked Replied after.
    void ReadStoreAndMark() {
        OpenArea();
        browser.list.selected = 0;
        ShowListItem(ctx);
        OpenNode(ctx, "MyComputer");
        OpenArea();
        browser.list.selected = 2;
        MarkSelectedMessage(ctx.browser, MarkCode::Replied);
    }

    // The program started again over the same folders: Work was emptied at the exit.
    void Restart() {
        browser = Browser{};
        StartBrowser(ctx);
    }

    std::vector<RowKind> Kinds() const {
        std::vector<RowKind> out;
        for (const auto& r : browser.list.Rows()) out.push_back(r.kind);
        return out;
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

    bool Shown(const std::string& part) const {
        for (const auto& m : prompts.Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

// Runs `body` while the packet cannot take the marks; returns what `body` returns.
using Fault = std::function<int(KeptApp&, const std::function<int()>&)>;

TEST(KeptMarks, MarksThePacketRefusesAreKeptBackAfterReopeningAndDroppedOnceStored) {
    const struct {
        const char* name;
        Fault under;
    } faults[] = {
        {"read-only download folder",
         [](KeptApp& app, const std::function<int()>& body) {
             return withReadOnlyFolder(app.temp.Path(), app.downloads, body);
         }},
        {"damaged archive",
         [](KeptApp& app, const std::function<int()>& body) {
             const std::string bytes = NavApp::ReadFile(app.packet);
             const auto date = fs::last_write_time(app.packet);
             NavApp::WriteFile(app.packet, "not an archive");
             const int code = body();
             NavApp::WriteFile(app.packet, bytes);
             fs::last_write_time(app.packet, date);
             return code;
         }},
        {"download folder gone",
         [](KeptApp& app, const std::function<int()>& body) {
             const fs::path away = app.temp.Path() / "unmounted";
             fs::rename(app.downloads, away);
             const int code = body();
             fs::rename(away, app.downloads);
             return code;
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        KeptApp app;
        app.ReadStoreAndMark();
        ASSERT_EQ(app.MarksInPacket(), "10000");
        const std::string packetBefore = NavApp::ReadFile(app.packet);

        const int code = fault.under(app, [&] {
            CloseBrowser(app.ctx);
            return app.Shown("Velmorinth keeps them until the packet can take them") ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << ::testing::PrintToString(app.prompts.Messages());
        EXPECT_EQ(ReadWholeFile(app.kept), "12=10200\r\n");
        EXPECT_EQ(NavApp::ReadFile(app.packet), packetBefore);

        // The kept marks are newer than the packet's own and replace them.
        app.Restart();
        app.OpenArea();
        EXPECT_EQ(app.Kinds(), kReadAndReplied);

        OpenNode(app.ctx, "MyComputer");
        EXPECT_EQ(app.MarksInPacket(), "10200");
        EXPECT_FALSE(fs::exists(app.kept));
        app.Restart();
        app.OpenArea();
        EXPECT_EQ(app.Kinds(), kReadAndReplied);
    }
}

// Kept marks describe one packet at one time: not a newer download of the same name, and not
// a packet whose archive took newer marks since.
TEST(KeptMarks, KeptMarksOlderThanThePacketOrItsOwnMarksAreIgnored) {
    const struct {
        const char* name;
        std::function<void(KeptApp&)> after;
        RowKind first;  // the first message's mark once the packet is opened again
    } cases[] = {
        {"a new packet of the same name",
         [](KeptApp& app) {
             app.AddPacket(SamplePacket(), "MYBBS.MO1", 0);
             const auto now = fs::file_time_type::clock::now();
             fs::last_write_time(app.kept, now - std::chrono::hours(1));
         },
         RowKind::UnreadMessage},
        {"newer marks in the packet",
         [](KeptApp& app) {
             OpenNode(app.ctx, "MyComputer");  // stores 12=10000 with the date of now
             NavApp::WriteFile(app.kept, "12=33333\r\n");
             NavApp::SetAge(app.kept, 30);  // between the packet's date and its marks'
         },
         RowKind::ReadMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptApp app;
        app.OpenArea();
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
        NavApp::WriteFile(app.kept, "12=33333\r\n");
        c.after(app);
        ASSERT_TRUE(fs::exists(app.kept));
        app.Restart();
        app.OpenArea();
        std::vector<RowKind> expected(5, RowKind::UnreadMessage);
        expected[0] = c.first;
        EXPECT_EQ(app.Kinds(), expected);
        OpenNode(app.ctx, "MyComputer");
        EXPECT_FALSE(fs::exists(app.kept));
        EXPECT_TRUE(app.prompts.Messages().empty());
    }
}

TEST(KeptMarks, MarksThatCannotBeKeptEitherAreReportedAsLost) {
    KeptApp app;
    app.ReadStoreAndMark();
    const fs::path data = app.root / "Data";
    const int code = withReadOnlyFolder(app.temp.Path(), app.downloads, [&] {
        ::chmod(data.c_str(), 0555);
        CloseBrowser(app.ctx);
        if (app.Shown("Velmorinth keeps them")) return 1;
        return app.Shown(", nor kept in " + data.string() + ". They are lost") ? 0 : 2;
    });
    ::chmod(data.c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(app.kept));
}

// A run killed while a packet is open leaves its marks in Work only; the next run keeps them
// before anything empties Work, and they come back with the packet.
TEST(KeptMarks, MarksLeftInWorkByAKilledRunComeBack) {
    KeptApp app;
    app.ReadStoreAndMark();
    OpenNode(app.ctx, "MYBBS.MO1:Personal");  // writes Work/MYBBS.Exp, leaves the archive
    ASSERT_EQ(app.MarksInPacket(), "10000");

    app.Restart();  // no exit ran: Work is as the killed run left it
    EXPECT_EQ(ReadWholeFile(app.kept), "12=10200\r\n");
    app.OpenArea();
    EXPECT_EQ(app.Kinds(), kReadAndReplied);
    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(app.MarksInPacket(), "10200");
    EXPECT_FALSE(fs::exists(app.kept));
    EXPECT_TRUE(app.prompts.Messages().empty());
}

// Marks rewritten in Work at the size they had, within the clock tick the file's time keeps
// (a listing left a few milliseconds after the packet was opened), still count as new: a
// killed run's marks come back. The time of the file is set back to stand for that tick.
TEST(KeptMarks, MarksRewrittenAtTheSameSizeInTheSameTickComeBack) {
    KeptApp app;
    app.OpenArea();
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    OpenNode(app.ctx, "MyComputer");  // the packet holds its marks now
    app.OpenArea();                   // and Work the marks it holds
    const fs::path status = app.root / "Work" / "MYBBS.Exp";
    struct stat unpacked {};
    ASSERT_EQ(::stat(status.c_str(), &unpacked), 0);
    const std::string before = NavApp::ReadFile(status);
    app.browser.list.selected = 2;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
    OpenNode(app.ctx, "MYBBS.MO1:Personal");  // the marks go into Work
    const std::string after = NavApp::ReadFile(status);
    ASSERT_NE(after, before);
    ASSERT_EQ(after.size(), before.size());
    const struct timespec times[2] = {unpacked.st_atim, unpacked.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, status.c_str(), times, 0), 0);

    app.Restart();  // the run was killed: Work is as it left it
    EXPECT_EQ(ReadWholeFile(app.kept), after);
    app.OpenArea();
    EXPECT_EQ(app.Kinds()[2], RowKind::RepliedMessage);
}

// Marks already in the archive are not kept again, whatever empties Work next.
TEST(KeptMarks, StoredMarksAreNotKeptAgain) {
    KeptApp app;
    app.ReadStoreAndMark();
    OpenNode(app.ctx, "MyComputer");
    ASSERT_EQ(app.MarksInPacket(), "10200");
    app.Restart();
    app.OpenArea();
    EXPECT_FALSE(fs::exists(app.kept));
    EXPECT_EQ(app.Kinds(), kReadAndReplied);
}

// A newer download under the open packet's name is another packet: opened afresh, and the
// marks of the packet read before never go into it, whether it is replaced while open or
// while a killed run left them in Work.
TEST(KeptMarks, AReplacedPacketFileIsUnpackedAfreshAndTakesNoOldMarks) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "open");
        KeptApp app;
        app.OpenArea();
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
        OpenNode(app.ctx, "MYBBS.MO1:Personal");
        PacketSpec next = SamplePacket();
        next.areas[0].messages.resize(2);
        app.AddPacket(next, "MYBBS.MO1", 0);
        if (killed) app.Restart();

        if (!killed)
            OpenNode(app.ctx, "MYBBS.MO1:12");  // the packet node is still open
        else
            app.OpenArea();
        EXPECT_EQ(app.Kinds(), std::vector<RowKind>(2, RowKind::UnreadMessage));
        OpenNode(app.ctx, "MyComputer");
        EXPECT_FALSE(fs::exists(app.kept));
        const auto marks = app.MarksInPacket();
        EXPECT_TRUE(!marks || marks->find('1') == std::string::npos) << *marks;
    }
}

}  // namespace
}  // namespace vm::testing
