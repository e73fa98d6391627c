// A packet's headers and texts unpacked behind the window: its areas list before they are in
// Work, every reader waits for the file it reads, a stopped unpacking is told and unpacked
// afresh, and a kill while it runs loses no mark.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "navigation/packets_fixture.h"
#include "navigation/search.h"
#include "reading/message_status.h"
#include "reading/viewer.h"
#include "session/session.h"
#include "store/files.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

// 30,000 messages of 0.7 to 1.4 KB in three areas: tens of megabytes of texts, which take a
// while to unpack.
const PacketSpec& LargePacket() {
    static const PacketSpec spec = GeneratedPacket(30000, 3, 20000, 700, 1400, 2);
    return spec;
}

struct LargeApp : NavApp {
    PacketFiles files = BuildPacketFiles(LargePacket());
    LargeApp() {
        Register(LargePacket());
        // Deflated fast, as the bench's packets are: writing it is no part of the test.
        WritePacket(LargePacket(), downloads / "BENCH.MO1", 1);
        SetAge(downloads / "BENCH.MO1", 60);
        StartBrowser(ctx);
        OpenNode(ctx, "BENCH");
    }
    std::string WorkFile(const char* name) const {
        const auto file = FindNoCase(root / "Work", name);
        return file ? ReadFile(*file) : std::string("<missing>");
    }
    std::size_t AreaRows() const {
        return static_cast<std::size_t>(
            std::count_if(browser.list.Rows().begin(), browser.list.Rows().end(),
                          [](const Row& r) { return r.kind == RowKind::Area; }));
    }
    // Whether the message pane shows these words, in whichever view.
    bool Shows(const std::string& words) const {
        return (messagePane.rtf + messagePane.plain).find(words) != std::string::npos;
    }
    // The last line of a message's text, which the message pane shows when it is read.
    static std::string LastLine(const BuilderMessage& m) {
        std::string text = m.text;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        return text.substr(text.find_last_of("\r\n") + 1);
    }
};

void Restart(LargeApp& app) {
    app.browser = Browser{};
    app.prompts = FakePrompts{};
    app.info.Clear();
    app.messagePane.Clear();
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "BENCH");
}

TEST(BackgroundUnpacking, TheAreasListAtOnceAndEachReaderWaitsForTheFileItReads) {
    LargeApp app;
    OpenNode(app.ctx, "BENCH.MO1");
    EXPECT_EQ(app.AreaRows(), 3u);
    EXPECT_EQ(app.browser.list.Rows()[app.RowIndex("AREA:1")].Cell(2), "20000");

    // The texts first: showing the last message of the big area waits for them alone.
    OpenNode(app.ctx, "BENCH.MO1:1");
    ASSERT_EQ(app.browser.list.Size(), 20000u);
    app.browser.list.selected = 19999;
    ShowListItem(app.ctx);
    const BuilderMessage& last = LargePacket().areas[0].messages[19999];
    EXPECT_TRUE(app.Shows(LargeApp::LastLine(last)));

    const bool cancel = false;
    const auto hits = SearchOpenPacket(app.ctx, {LargeApp::LastLine(last), true, false}, cancel);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().area, 1);

    // Whole and as the door wrote them, with nothing half-written left beside them.
    EXPECT_FALSE(app.browser.Unpacking().Busy());
    EXPECT_EQ(app.WorkFile("BENCH.FTI"), app.files.fti);
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
    for (const auto& entry : fs::directory_iterator(app.root / "Work"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_TRUE(app.prompts.Messages().empty());
}

TEST(BackgroundUnpacking, AStoppedUnpackingIsToldAndThePacketUnpacksAfreshWhenOpenedAgain) {
    LargeApp app;
    OpenNode(app.ctx, "BENCH.MO1");
    app.browser.Unpacking().Stop();
    ASSERT_TRUE(app.browser.Unpacking().Pending("BENCH.DAT"))
        << "unpacked before it could be stopped";
    OpenNode(app.ctx, "BENCH.MO1:1");
    if (app.browser.Unpacking().Pending("BENCH.FTI")) {
        EXPECT_EQ(app.browser.list.Size(), 0u);
    } else {
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
    }
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_NE(app.prompts.Messages()[0].find("The packet BENCH.MO1 cannot be unpacked"),
              std::string::npos);
    EXPECT_EQ(app.browser.openPacketMarker, "BENCH.mik");

    OpenNode(app.ctx, "BENCH");
    OpenNode(app.ctx, "BENCH.MO1");
    OpenNode(app.ctx, "BENCH.MO1:1");
    EXPECT_EQ(app.browser.list.Size(), 20000u);
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
}

// Killed while the texts are still being unpacked, the run leaves the marks it saved; the
// next start unpacks the packet again, whole, with them.
TEST(BackgroundUnpacking, AKillWhileItRunsLosesNoMarkAndTheNextOpenUnpacksAfresh) {
    LargeApp app;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        OpenNode(app.ctx, "BENCH.MO1");
        OpenNode(app.ctx, "BENCH.MO1:2");
        app.browser.list.selected = 3;
        MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
        OpenNode(app.ctx, "BENCH.MO1:3");  // the marks of area 2 are saved on leaving it
        const char busy = app.browser.Unpacking().Pending("BENCH.DAT") ? 'b' : 'd';
        (void)!::write(fds[1], &busy, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    char reached = 0;
    ASSERT_EQ(::read(fds[0], &reached, 1), 1);
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(reached, 'b') << "the texts were unpacked before the kill";

    Restart(app);
    OpenNode(app.ctx, "BENCH.MO1");
    OpenNode(app.ctx, "BENCH.MO1:2");
    ASSERT_EQ(app.browser.list.Size(), 5000u);
    EXPECT_EQ(MessageOf(app.browser.list.Rows()[3])->mark, MarkCode::Replied);
    app.browser.list.selected = 4999;
    ShowListItem(app.ctx);
    EXPECT_TRUE(app.Shows(LargeApp::LastLine(LargePacket().areas[1].messages[4999])));
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
}

}  // namespace
}  // namespace vm::testing
