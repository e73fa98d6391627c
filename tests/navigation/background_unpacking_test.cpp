// A packet's headers and texts unpacked behind the window: its areas list before they are in
// Work, every reader waits for the file it reads, a stopped unpacking is told and unpacked
// afresh, and a kill while it runs loses no mark.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "navigation/packets_fixture.h"
#include "navigation/search.h"
#include "reading/message_status.h"
#include "reading/viewer.h"
#include "session/session.h"
#include "store/files.h"
#include "support/child_process.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

// 15,000 messages of 3 to 6 KB in three areas (10,000, 2,500 and 2,500): 70 MB of texts,
// which take a while to unpack, even beside a build whose every step is slowed by checks.
constexpr unsigned kBigArea = 10000, kOtherArea = 2500;
const PacketSpec& LargePacket() {
    static const PacketSpec spec = [] {
        // Short generated texts, each then made long from a few written once, so that making
        // the packet costs little beside unpacking it; the last line tells each message.
        PacketSpec p = GeneratedPacket(15000, 3, kBigArea, 40, 80, 2);
        std::vector<std::string> bank;
        for (unsigned k = 0; k < 16; ++k) {
            std::string text;
            for (unsigned line = 0; text.size() < 3000 + 200 * k; ++line)
                text += "Line " + std::to_string(line * 7919 % 10007 + k) +
                        " of a long message in a busy echo, as doors pack them.\r";
            bank.push_back(std::move(text));
        }
        unsigned serial = 0;
        for (BuilderArea& area : p.areas)
            for (BuilderMessage& m : area.messages) {
                m.text +=
                    bank[serial % bank.size()] + "Serial number " + std::to_string(serial) + "\r";
                ++serial;
            }
        return p;
    }();
    return spec;
}

struct LargeApp : NavApp {
    PacketFiles files = BuildPacketFiles(LargePacket());
    LargeApp() {
        Register(LargePacket());
        // Deflated fast, as the bench's packets are: writing it is no part of the test. The
        // next day's packet holds the same.
        WritePacket(LargePacket(), downloads / "BENCH.MO1", 1);
        SetAge(downloads / "BENCH.MO1", 120);
        fs::copy_file(downloads / "BENCH.MO1", downloads / "BENCH.TU1");
        SetAge(downloads / "BENCH.TU1", 60);
        StartBrowser(ctx);
        OpenNode(ctx, "BENCH");
    }
    std::string WorkFile(const char* name) const {
        const auto file = FindNoCase(root / "Work", name);
        return file ? ReadWholeFile(*file).value_or("<unreadable>") : std::string("<missing>");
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
    EXPECT_EQ(app.browser.list.Rows()[app.RowIndex("AREA:1")].Cell(2), std::to_string(kBigArea));

    // The texts first: showing the last message of the big area waits for them alone.
    OpenNode(app.ctx, "BENCH.MO1:1");
    ASSERT_EQ(app.browser.list.Size(), kBigArea);
    app.browser.list.selected = kBigArea - 1;
    ShowListItem(app.ctx);
    const BuilderMessage& last = LargePacket().areas[0].messages[kBigArea - 1];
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
    // On a busy machine the texts may be in before the stop comes: that run stops nothing,
    // and the scenario starts again on fresh folders.
    std::unique_ptr<LargeApp> fresh;
    for (int attempt = 0; attempt < 5; ++attempt) {
        fresh = std::make_unique<LargeApp>();
        OpenNode(fresh->ctx, "BENCH.MO1");
        fresh->browser.Unpacking().Stop();
        if (fresh->browser.Unpacking().Pending("BENCH.DAT")) break;
    }
    LargeApp& app = *fresh;
    ASSERT_TRUE(app.browser.Unpacking().Pending("BENCH.DAT"))
        << "unpacked before it could be stopped, every time";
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
    EXPECT_EQ(app.browser.list.Size(), kBigArea);
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
}

// A disk that fills while the texts are written behind the area list: the listing still
// comes, the message that needs the texts tells why it cannot be shown, nothing half-written
// stays in Work, and the packet is unpacked again when next opened.
TEST(BackgroundUnpacking, AFullDiskWhileItRunsIsToldAndLeavesNothingHalfWritten) {
    LargeApp app;
    const int status = withFileSizeLimit(16u << 20, false, [&] {
        OpenNode(app.ctx, "BENCH.MO1");
        OpenNode(app.ctx, "BENCH.MO1:2");
        if (app.browser.list.Size() != kOtherArea) return 2;
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
        const auto& told = app.prompts.Messages();
        if (told.size() != 1 ||
            told[0].find("The packet BENCH.MO1 cannot be unpacked into") == std::string::npos)
            return 3;
        if (app.browser.openPacketMarker != "BENCH.mik") return 4;
        for (const auto& entry : fs::directory_iterator(app.root / "Work"))
            if (entry.path().extension() == ".tmp" ||
                EqualsNoCase(entry.path().filename().string(), "BENCH.DAT"))
                return 5;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // With room again, the packet opens whole.
    OpenNode(app.ctx, "BENCH.MO1");
    OpenNode(app.ctx, "BENCH.MO1:2");
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_TRUE(app.Shows(LargeApp::LastLine(LargePacket().areas[1].messages[0])));
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
}

// Killed while the texts of the next packet are still being unpacked, the run loses none of
// the marks it made; the next start unpacks that packet again, whole.
TEST(BackgroundUnpacking, AKillWhileItRunsLosesNoMarkAndTheNextOpenUnpacksAfresh) {
    // A machine busy with other work may let the texts be unpacked before the kill comes; such
    // a run tests nothing, and the scenario starts again on fresh folders.
    std::unique_ptr<LargeApp> fresh;
    char reached = 0;
    for (int attempt = 0; attempt < 5 && reached != 'b'; ++attempt) {
        fresh = std::make_unique<LargeApp>();
        LargeApp& app = *fresh;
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
            app.browser.list.selected = 1;
            MarkSelectedMessage(app.ctx.browser, MarkCode::Forwarded);
            // Leaving the packet for the next one: its texts are unpacked behind the area list.
            OpenNode(app.ctx, "BENCH.TU1");
            const char busy = app.browser.Unpacking().Pending("BENCH.DAT") ? 'b' : 'd';
            (void)!::write(fds[1], &busy, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        ASSERT_EQ(::read(fds[0], &reached, 1), 1);
        ::close(fds[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    ASSERT_EQ(reached, 'b') << "the texts were unpacked before every kill";
    LargeApp& app = *fresh;

    Restart(app);
    OpenNode(app.ctx, "BENCH.MO1");
    OpenNode(app.ctx, "BENCH.MO1:2");
    ASSERT_EQ(app.browser.list.Size(), kOtherArea);
    EXPECT_EQ(MessageOf(app.browser.list.Rows()[3])->mark, MarkCode::Replied);
    OpenNode(app.ctx, "BENCH.MO1:3");
    EXPECT_EQ(MessageOf(app.browser.list.Rows()[1])->mark, MarkCode::Forwarded);
    OpenNode(app.ctx, "BENCH.TU1");
    OpenNode(app.ctx, "BENCH.TU1:2");
    ASSERT_EQ(app.browser.list.Size(), kOtherArea);
    app.browser.list.selected = kOtherArea - 1;
    ShowListItem(app.ctx);
    EXPECT_TRUE(app.Shows(LargeApp::LastLine(LargePacket().areas[1].messages[kOtherArea - 1])));
    EXPECT_EQ(app.WorkFile("BENCH.DAT"), app.files.dat);
}

}  // namespace
}  // namespace vm::testing
