/*
 * Runs AddBbs against the fixture's folders and scripted prompts, then checks what it leaves on
 * disk and in the browser. Each test builds an AddApp, lays out packets or leftovers, and queues a
 * file for the open prompt before the call; with nothing queued the prompt counts as cancelled. A
 * registration shows as two files in Data, the descriptor and the .inf copy, and as a rebuilt
 * tree. The other tests pin what has to survive: logs and address books, marks in an open packet,
 * and the whole state after a cancel.
 */
#include "session/add_bbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/packets_fixture.h"
#include "session/session.h"
#include "store/archive.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

const char* const kDialogTitle = "New BBS - Select a Blue Wave mail packet from the new BBS.";

// The browser starts in the constructor, before a test can register a BBS. A test that calls
// Register afterwards has to open MyComputer again before it can open the new BBS, since opening
// the root is what rebuilds the tree.
struct AddApp : NavApp {
    AddApp() { StartBrowser(ctx); }
    // Queues the answer to the open prompt, so it has to run before AddBbs.
    void Choose(const fs::path& file) { prompts.files.push_back(file.string()); }
    std::string Descriptor(const std::string& id) const {
        return ReadFile(root / "Data" / (id + ".dir"));
    }
};

TEST(AddBbs, RegistersTheBbsOfTheChosenPacket) {
    AddApp app;
    auto spec = SamplePacket();
    auto packet = app.AddPacket(spec, "MYBBS.MO1");
    NavApp::WriteFile(app.root / "Out" / "stale.msg", "x");
    // A leftover in Work, so that the empty folder checked below proves AddBbs clears it.
    NavApp::WriteFile(app.root / "Work" / "OLD.INF", "x");
    app.Choose(packet);

    const BbsAdded added = AddBbs(app.ctx);

    EXPECT_TRUE(added.done);
    EXPECT_EQ(added.id, "MYBBS");
    EXPECT_EQ(added.file, app.root / "Data" / "MYBBS.dir");
    EXPECT_EQ(added.notice, "BBS MYBBS added.");
    // Ends the test here if no prompt came up, because the next lines index the first one.
    ASSERT_GE(app.prompts.shown.size(), 1u);
    EXPECT_EQ(app.prompts.shown[0].kind, "open");
    EXPECT_EQ(app.prompts.shown[0].title, kDialogTitle);
    EXPECT_EQ(app.prompts.shown[0].text, "All files (*.*)|*.*");
    EXPECT_TRUE(app.prompts.Messages().empty());
    EXPECT_EQ(app.Descriptor("MYBBS"), app.DownloadFolder() + "\r\n");
    // The copy in Data has to equal the .inf built from the same spec byte for byte, which relies
    // on BuildPacketFiles giving the same output each time.
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.inf"), BuildPacketFiles(spec).inf);
    EXPECT_FALSE(fs::exists(app.root / "TmpWork"));
    EXPECT_TRUE(fs::is_empty(app.root / "Work"));
    // The tree is rebuilt and lists the new BBS.
    EXPECT_EQ(app.browser.tree.selectedKey, "MyComputer");
    ASSERT_NE(app.browser.tree.Find("MYBBS"), nullptr);
    EXPECT_EQ(app.browser.tree.Find("MYBBS")->text, "Fido BBS");
    EXPECT_EQ(app.RowKeys(), std::vector<std::string>{"MYBBS"});
}

TEST(AddBbs, TakesTheIdFromTheFirstDatFile) {
    AddApp app;
    // One archive holding two packets, named after neither.
    auto zzz = BuildPacketFiles(SamplePacket("ZZZ"));
    auto aaa = BuildPacketFiles(SamplePacket("AAA"));
    const fs::path chosen = app.downloads / "download.zip";
    // ZZZ.DAT is stored ahead of AAA.DAT, yet AAA is the id expected: the first .DAT goes by name
    // and not by its place in the archive. The archive's own name, download, plays no part either.
    WriteZip(chosen, {{"ZZZ.INF", zzz.inf},
                      {"ZZZ.MIX", zzz.mix},
                      {"ZZZ.FTI", zzz.fti},
                      {"ZZZ.DAT", zzz.dat},
                      {"AAA.INF", aaa.inf},
                      {"AAA.MIX", aaa.mix},
                      {"AAA.FTI", aaa.fti},
                      {"AAA.DAT", aaa.dat}});
    app.Choose(chosen);

    AddBbs(app.ctx);

    EXPECT_TRUE(fs::exists(app.root / "Data" / "AAA.dir"));
    EXPECT_FALSE(fs::exists(app.root / "Data" / "ZZZ.dir"));
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "AAA.inf"), aaa.inf);
    // The folder the archive lies in, whatever its name.
    EXPECT_EQ(app.Descriptor("AAA"), app.DownloadFolder() + "\r\n");
}

TEST(AddBbs, AddingAgainReplacesCopyAndDescriptorOnly) {
    AddApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    NavApp::WriteFile(app.root / "Data" / "MYBBS.inf", "old copy");
    NavApp::WriteFile(app.root / "Data" / "MYBBS.Log", "history");
    NavApp::WriteFile(app.root / "Data" / "MYBBS.abk", "addresses");
    const fs::path moved = app.temp.Path() / "elsewhere";
    fs::create_directories(moved);
    // The new name makes the packet's .inf differ from the one built before, so both the replaced
    // copy and the new title in the tree can be told from the old ones.
    spec.bbsName = "Renamed BBS";
    // The packet name is taken relative to the download folder, so the leading ../ puts the file
    // into the folder created above.
    app.AddPacket(spec, "../elsewhere/MYBBS.MO1");
    app.Choose(moved / "MYBBS.MO1");

    const BbsAdded added = AddBbs(app.ctx);
    EXPECT_TRUE(added.done);
    EXPECT_EQ(added.notice, "BBS MYBBS registered again.");

    // The descriptor holds the folder with a closing slash and a CRLF, and names the new place
    // only: the earlier download folder is replaced, not kept beside it.
    EXPECT_EQ(app.Descriptor("MYBBS"), moved.string() + "/\r\n");
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.inf"), BuildPacketFiles(spec).inf);
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.Log"), "history");
    EXPECT_EQ(NavApp::ReadFile(app.root / "Data" / "MYBBS.abk"), "addresses");
    EXPECT_EQ(app.browser.tree.Find("MYBBS")->text, "Renamed BBS");
}

TEST(AddBbs, InvalidPacketRegistersNothing) {
    for (bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip without fti" : "not a zip");
        // A fresh app for each pass, so that messages and files of the first case can't satisfy
        // the checks of the second.
        AddApp app;
        const fs::path chosen = app.downloads / "MYBBS.MO1";
        if (zip) {
            auto files = BuildPacketFiles(SamplePacket());
            // A readable archive that lacks only the .FTI member, so the refusal comes from the
            // missing member and not from the format.
            WriteZip(
                chosen,
                {{"MYBBS.INF", files.inf}, {"MYBBS.MIX", files.mix}, {"MYBBS.DAT", files.dat}});
        } else {
            NavApp::WriteFile(chosen, "plain text, no archive");
        }
        NavApp::WriteFile(app.root / "Work" / "OLD.INF", "x");
        app.Choose(chosen);

        const BbsAdded added = AddBbs(app.ctx);

        EXPECT_FALSE(added.done);
        EXPECT_EQ(added.notice, "");
        ASSERT_EQ(app.prompts.Messages(),
                  std::vector<std::string>{"Invalid Blue Wave mail packet"});
        // The open prompt comes first in the list of prompts shown, so the error box is the last
        // one.
        EXPECT_EQ(app.prompts.shown.back().title, "Velmorinth");
        EXPECT_TRUE(fs::is_empty(app.root / "Data"));
        EXPECT_FALSE(fs::exists(app.root / "TmpWork"));
        // A refused packet still costs the unpacked files: Work is emptied and the tree goes back
        // to the root, whereas a cancelled prompt leaves both as they were.
        EXPECT_TRUE(fs::is_empty(app.root / "Work"));
        EXPECT_EQ(app.browser.tree.selectedKey, "MyComputer");
    }
}

TEST(AddBbs, KeepsTheMarksOfEveryAreaInThePacketLeft) {
    AddApp app;
    auto spec = SamplePacket();
    // One digit for each message of an area. Area 12 has five messages, so marking row 1 as read
    // turns 00000 into 01000; area 3 is never opened and has to keep its 11.
    spec.extraMembers = {{"MYBBS.Exp", "3=11\r\n12=00000\r\n"}};
    app.Register(spec);
    const fs::path packet = app.AddPacket(spec, "MYBBS.MO1");
    OpenNode(app.ctx, "MyComputer");
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1:12");
    ASSERT_EQ(app.browser.list.Size(), 5u);
    // The mark is set in the list alone. AddBbs leaves this packet for the root, and the mark has
    // to reach the packet file on the way.
    app.browser.list.SetMark(1, MarkCode::Read);
    app.Choose(app.AddPacket(SamplePacket("OTHER"), "OTHER.MO1"));

    AddBbs(app.ctx);

    // Unpacked again from the packet itself, so the check sees what was stored in the archive and
    // not what a work folder may hold.
    const fs::path unpacked = app.temp.Path() / "unpacked";
    fs::create_directories(unpacked);
    ASSERT_TRUE(ExtractAll(packet, unpacked).ok);
    EXPECT_EQ(NavApp::ReadFile(unpacked / "MYBBS.Exp"), "3=11\r\n12=01000\r\n");
    EXPECT_TRUE(fs::exists(app.root / "Data" / "OTHER.dir"));
}

TEST(AddBbs, CancelChangesNothing) {
    AddApp app;
    app.Register(SamplePacket());
    OpenNode(app.ctx, "MyComputer");
    OpenNode(app.ctx, "MYBBS");
    ASSERT_EQ(app.browser.tree.selectedKey, "MYBBS");
    // Files in Out and Work show that nothing is cleared until a file has been chosen.
    NavApp::WriteFile(app.root / "Out" / "MYBBS.upl", "waiting");
    NavApp::WriteFile(app.root / "Work" / "MYBBS.INF", "unpacked");
    const auto storia = app.browser.history.keys;
    const auto rows = app.RowKeys();

    AddBbs(app.ctx);  // no file chosen

    // Just the open prompt: a cancel brings up no message.
    EXPECT_EQ(app.prompts.shown.size(), 1u);
    EXPECT_EQ(NavApp::ReadFile(app.root / "Out" / "MYBBS.upl"), "waiting");
    EXPECT_EQ(NavApp::ReadFile(app.root / "Work" / "MYBBS.INF"), "unpacked");
    EXPECT_EQ(app.browser.history.keys, storia);
    EXPECT_EQ(app.RowKeys(), rows);
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS");
}

}  // namespace
}  // namespace vm::testing
