/*
 * Checks OpenPacketFile, which is given a packet's path instead of asking for one. It registers
 * the BBS if it is unknown or known from another folder, then opens the packet's node, which needs
 * a file name the listing can show. For other names it offers a copy, and when there is none the
 * BBS stays registered but the call returns false. Tests build the packet on disk, queue answers
 * before the call, and compare the result with the prompts, the files and the selected node.
 */
#include "session/open_packet_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "navigation/packets_fixture.h"
#include "session/session.h"
#include "store/files.h"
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
            // Register comes first because the next step overwrites the descriptor it leaves,
            // turning the known folder into a different one.
            app.Register(SamplePacket());
            if (c.elsewhere) {
                fs::create_directories(app.temp.Path() / "old");
                NavApp::WriteFile(app.root / "Data" / "MYBBS.dir",
                                  (app.temp.Path() / "old").string() + "/\r\n");
            }
            // The browser was started before the BBS was registered, so the root is opened again
            // to bring it into the tree.
            OpenNode(app.ctx, "MyComputer");
        }
        // A BBS counts as found only if its registered folder is the one the file lies in. The
        // result is therefore empty for the new BBS and for the one known from elsewhere, and
        // filled only in the middle case.
        EXPECT_EQ(BbsOfPacketFile(app.folder, packet.string()).empty(),
                  !c.registered || c.elsewhere);

        ASSERT_TRUE(OpenPacketFile(app.ctx, packet.string()));

        // In the third round this shows the old folder being replaced. The lookup has to ignore
        // case, since the packet's members are named in lower case.
        EXPECT_EQ(ReadBbsFolder(app.folder, "MYBBS"), app.DownloadFolder());
        EXPECT_EQ(app.browser.openPacketMarker, "mybbs.tu2");
        EXPECT_EQ(app.browser.tree.selectedKey, "mybbs.tu2");
        const TreeNode* node = app.browser.tree.Find("mybbs.tu2");
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->expanded);
        // Its areas are listed, as after a click on the packet.
        int areas = 0;
        // Adds 1 for each area row and 0 for other kinds, so further rows in the packet's listing
        // do not upset the count.
        for (const auto& row : app.browser.list.Rows()) areas += row.kind == RowKind::Area;
        EXPECT_EQ(areas, 2);
        EXPECT_TRUE(app.prompts.Messages().empty());
    }
}

// A packet saved under another name (a browser's "(1)", a plain download name): the listing
// shows only "<id>.<ext>", so a copy by that name is offered; taken, it opens.
TEST(OpenPacketFile, APacketNamedOtherwiseIsOfferedACopyUnderItsListedName) {
    struct Case {
        const char* file;
        Answer answer;
        bool listedNameTaken;
        const char* copyPattern;  // "" when no copy may be made
    };
    // mybbs(1).tu2 keeps its usable extension and becomes mybbs.tu2. download.zip has none, so the
    // copy gets a weekday extension; the pattern accepts all seven because the test does not fix
    // the day. The last two rows allow no copy: the user declines, or the name is occupied.
    const Case cases[] = {
        {"mybbs(1).tu2", Answer::Yes, false, "mybbs\\.tu2"},
        {"download.zip", Answer::Yes, false, "mybbs\\.(mo|tu|we|th|fr|sa|su)1"},
        {"mybbs(1).tu2", Answer::No, false, ""},
        {"mybbs(1).tu2", Answer::Yes, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.answer == Answer::Yes ? " yes" : " no") +
                     (c.listedNameTaken ? " taken" : ""));
        OpenApp app;
        const fs::path packet = app.LowerCasePacket(app.downloads, c.file);
        if (c.listedNameTaken) NavApp::WriteFile(app.downloads / "mybbs.tu2", "another file");
        app.prompts.answers = {c.answer};

        const bool opened = OpenPacketFile(app.ctx, packet.string());

        // Registration does not depend on the answer: it holds in all four rows, also where the
        // packet is not opened.
        EXPECT_EQ(ReadBbsFolder(app.folder, "mybbs"), app.DownloadFolder());
        EXPECT_TRUE(fs::exists(packet));
        std::vector<std::string> copies;
        // Collects what the call created. mybbs.tu2 is skipped here because in the last row it is
        // the test's own file; the step below adds it when the test did not write it. For
        // download.zip the loop itself finds the copy, for instance mybbs.fr1.
        for (const auto& name : ListFiles(app.downloads, "*"))
            if (name != c.file && name != "mybbs.tu2") copies.push_back(name);
        if (!c.listedNameTaken && fs::exists(app.downloads / "mybbs.tu2"))
            copies.push_back("mybbs.tu2");
        // An empty pattern starts with its terminating zero, which reads as false.
        if (*c.copyPattern) {
            ASSERT_TRUE(opened);
            ASSERT_EQ(copies.size(), 1u);
            // regex_match has to cover the whole name, so something like mybbs.tu2.bak would fail.
            EXPECT_TRUE(std::regex_match(copies[0], std::regex(c.copyPattern))) << copies[0];
            EXPECT_EQ(NavApp::ReadFile(app.downloads / copies[0]), NavApp::ReadFile(packet));
            EXPECT_EQ(app.browser.openPacketMarker, copies[0]);
            EXPECT_EQ(app.browser.tree.selectedKey, copies[0]);
        } else {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(copies.empty());
            // The BBS is registered and its listing shown, with a word on why the file is not.
            EXPECT_EQ(app.browser.tree.selectedKey, "mybbs");
            EXPECT_FALSE(app.prompts.shown.empty());
        }
        if (c.listedNameTaken) {
            // The occupied name must never be overwritten, even though the queued answer is Yes.
            EXPECT_EQ(NavApp::ReadFile(app.downloads / "mybbs.tu2"), "another file");
            ASSERT_EQ(app.prompts.Messages().size(), 1u);
            EXPECT_NE(app.prompts.Messages()[0].find("is already there"), std::string::npos);
        } else {
            // The question is the only prompt: neither accepting nor declining is followed by a
            // further message.
            ASSERT_EQ(app.prompts.shown.size(), 1u);
            EXPECT_EQ(app.prompts.shown[0].kind, "yesno");
            EXPECT_NE(app.prompts.shown[0].text.find("of the BBS mybbs"), std::string::npos);
        }
    }
}

// Both failures run in one context, so messages add up: one after the missing file, two after the
// invalid one, which is why the second is read at index 1.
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
    // A refused file must not register a BBS under its own file name.
    EXPECT_FALSE(fs::exists(app.root / "Data" / "notes.dir"));
}

}  // namespace
}  // namespace vm::testing
