#include "session/open_packet_file.h"

#include <gtest/gtest.h>

#include <string>

#include "navigation/packets_fixture.h"
#include "session/session.h"
#include "store/store.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

struct OpenApp : NavApp {
    OpenApp() { StartBrowser(ctx); }
    // A packet as doors name it, lower-case members and all.
    fs::path LowerCasePacket(const fs::path& folder, const std::string& name) {
        const auto files = BuildPacketFiles(SamplePacket());
        const fs::path path = folder / name;
        WriteZip(path, {{"mybbs.inf", files.inf},
                        {"mybbs.mix", files.mix},
                        {"mybbs.fti", files.fti},
                        {"mybbs.dat", files.dat}});
        return path;
    }
};

// A file of a BBS the program does not know, one it knows from that folder, and one it knows
// from another folder: each ends with the packet open and its node selected and expanded.
TEST(OpenPacketFile, RegistersWhenNeededAndOpensThePacket) {
    struct Case {
        const char* what;
        bool registered;
        bool elsewhere;
    };
    const Case cases[] = {{"new BBS", false, false},
                          {"known BBS", true, false},
                          {"BBS known from another folder", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenApp app;
        const fs::path packet = app.LowerCasePacket(app.downloads, "mybbs.tu2");
        if (c.registered) {
            app.Register(SamplePacket());
            if (c.elsewhere) {
                fs::create_directories(app.temp.Path() / "old");
                NavApp::WriteFile(app.root / "Data" / "MYBBS.dir",
                                  (app.temp.Path() / "old").string() + "/\r\n");
            }
            OpenNode(app.ctx, "MyComputer");
        }
        EXPECT_EQ(BbsOfPacketFile(app.folder, packet.string()).empty(),
                  !c.registered || c.elsewhere);

        ASSERT_TRUE(OpenPacketFile(app.ctx, packet.string()));

        EXPECT_EQ(ReadBbsFolder(app.folder, "MYBBS"), app.DownloadFolder());
        EXPECT_EQ(app.browser.openPacketMarker, "mybbs.tu2");
        EXPECT_EQ(app.browser.tree.selectedKey, "mybbs.tu2");
        const TreeNode* node = app.browser.tree.Find("mybbs.tu2");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->expanded);
        // Its areas are listed, as after a click on the packet.
        int areas = 0;
        for (const auto& row : app.browser.list.Rows()) areas += row.kind == RowKind::Area;
        EXPECT_EQ(areas, 2);
        EXPECT_TRUE(app.prompts.Messages().empty());
    }
}

TEST(OpenPacketFile, MissingOrInvalidFilesAreReported) {
    OpenApp app;
    EXPECT_FALSE(OpenPacketFile(app.ctx, (app.downloads / "gone.mo1").string()));
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_NE(app.prompts.Messages()[0].find("cannot be found"), std::string::npos);

    const fs::path notPacket = app.downloads / "notes.mo1";
    NavApp::WriteFile(notPacket, "just text");
    EXPECT_FALSE(OpenPacketFile(app.ctx, notPacket.string()));
    ASSERT_EQ(app.prompts.Messages().size(), 2u);
    EXPECT_EQ(app.prompts.Messages()[1], "Invalid Blue Wave mail packet");
    EXPECT_FALSE(fs::exists(app.root / "Data" / "notes.dir"));
}

}  // namespace
}  // namespace vm::testing
