/*
 * Runs the BBS listing, the packet listing and the unpacking of packets against files laid out in
 * a program folder. A test registers a BBS, puts packets in the download folder, then either
 * starts the browser and opens nodes or calls ListPackets or UnpackPacket directly. Results are
 * read from the shared browser state, the recorded prompts and the files left in Data and Work.
 * The thread through the unpacking tests is `openPacketMarker`: it names the packet now in Work,
 * and a packet it already names is not extracted again. Files must be in place before the call
 * that reads them, and a listing shows later changes once its node is opened again.
 */
#include "navigation/packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/packets_fixture.h"
#include "session/session.h"
#include "store/files.h"
#include "store/store.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

// Compared whole with the recorded question, so this text and the prompt's must change together.
const char* const kReplyQuestion =
    "Reply Packet found. Do you want delete it and create a new one?";

// Takes the captions in column order, so one comparison catches a missing, extra or moved column.
std::vector<std::string> Titles(const ContentsList& list) {
    std::vector<std::string> titles;
    for (const auto& c : list.Columns()) titles.push_back(c.title);
    return titles;
}

TEST(BbsListing, ListsEveryDescriptorWithNameAndAddress) {
    NavApp app;
    auto padded = SamplePacket("AAA");
    // The name is filled up to 65 characters; the row must show it without the trailing blanks.
    padded.bbsName = "Fido BBS" + std::string(57, ' ');
    auto gapped = SamplePacket("ZZZ");
    // Three blanks in a row end the name, so only "Second" is shown, while the single blank in
    // "Fido BBS" is kept.
    gapped.bbsName = "Second   Node BBS";
    gapped.zone = 2;
    gapped.net = 332;
    gapped.node = 7;
    // ZZZ is written before AAA, so the order expected below cannot come from the order of
    // creation.
    app.Register(gapped);
    app.Register(padded);
    // A descriptor whose INF copy is lost still gives a row that can be opened.
    NavApp::WriteFile(app.root / "Data" / "MIS.dir", app.DownloadFolder() + "\r\n");
    // A descriptor without a name before its "." names no BBS.
    NavApp::WriteFile(app.root / "Data" / ".dir", app.DownloadFolder() + "\r\n");

    StartBrowser(app.ctx);

    const Browser& b = app.browser;
    EXPECT_EQ(b.contentsCaption, "Bbs listing");
    EXPECT_EQ(Titles(b.list), (std::vector<std::string>{"BBS Name", "Address", "Packet Name"}));
    // Four descriptors lie in Data, but the one without a name gives no row. The check is fatal
    // because the rows are indexed below.
    ASSERT_EQ(b.list.Size(), 3u);
    const auto& rows = b.list.Rows();
    EXPECT_EQ(rows[0].text, "Fido BBS");
    EXPECT_EQ(rows[0].sub, (std::vector<std::string>{"1:105/42", "AAA"}));
    EXPECT_EQ(rows[0].kind, RowKind::Bbs);
    EXPECT_EQ(rows[0].largeIcon, 2);
    // With no INF copy to take a name from, the row falls back on the descriptor's own name.
    EXPECT_EQ(rows[1].text, "MIS");
    EXPECT_EQ(rows[2].text, "Second");
    EXPECT_EQ(rows[2].sub, (std::vector<std::string>{"2:332/7", "ZZZ"}));

    EXPECT_EQ(app.ChildKeys("MyComputer"), (std::vector<std::string>{"AAA", "MIS", "ZZZ"}));
    // Nodes are keyed by the BBS's id and show its name, so lookups use "AAA" and not "Fido BBS".
    EXPECT_EQ(b.tree.Find("AAA")->text, "Fido BBS");
    EXPECT_EQ(b.tree.Find("ZZZ")->kind, NodeKind::Bbs);
    EXPECT_TRUE(b.tree.Find("MyComputer")->expanded);
    EXPECT_TRUE(fs::is_directory(app.root / "Data"));
}

TEST(PacketListing, ListsPacketsYoungestFirstWithTheFixedChildren) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    auto mo1 = app.AddPacket(spec, "MYBBS.MO1", 300);
    auto tu1 = app.AddPacket(spec, "MYBBS.TU1", 10);
    // The youngest file of all, so it would head the list if packets of another BBS were let in.
    app.AddPacket(SamplePacket("OTHER"), "OTHER.MO1", 1);
    ReplySpec reply;
    reply.id = "MYBBS";
    BuilderReply waiting;
    waiting.from = "John Reader";
    waiting.to = "Ann";
    waiting.subject = "Re: One";
    waiting.echoTag = "FIDO_CHAT";
    reply.replies.push_back(waiting);
    // The reply packet lies beside the mail packets: it must raise the question checked below, but
    // must not become a row.
    WriteReplyPacket(reply, app.downloads / "MYBBS.new");
    NavApp::WriteFile(app.downloads / "mybbs.MIK", "x");

    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");

    const Browser& b = app.browser;
    EXPECT_EQ(b.contentsCaption, "Packet listing");
    // This value stands while no packet of the BBS is unpacked; a failed unpacking leaves it too.
    EXPECT_EQ(b.openPacketMarker, "MYBBS.mik");
    EXPECT_EQ(Titles(b.list),
              (std::vector<std::string>{"Name", "Date/Time", "Size", "Total", "Pers", ""}));
    EXPECT_EQ(app.RowKeys(), (std::vector<std::string>{"MYBBS.TU1", "MYBBS.MO1"}));
    const Row& row = b.list.Rows()[1];
    EXPECT_EQ(row.text, "MYBBS.MO1");
    EXPECT_EQ(row.kind, RowKind::Packet);
    EXPECT_EQ(row.largeIcon, 3);
    // Four cells serve six columns: the row's text fills the first, and the last, untitled one has
    // no cell.
    ASSERT_EQ(row.sub.size(), 4u);
    EXPECT_EQ(row.sub[0], app.clock.ShortDateTime(*ModificationLocalSeconds(mo1)));
    // Without a history record the counts are unknown, shown as one question mark for the total
    // and two for the personal messages.
    EXPECT_EQ(row.sub[2], "?");
    EXPECT_EQ(row.sub[3], "??");
    // Packets come first, in the order of the listing, and the three fixed children follow them.
    EXPECT_EQ(app.ChildKeys("MYBBS"),
              (std::vector<std::string>{"MYBBS.TU1", "MYBBS.MO1", "MYBBS:outbox", "MYBBS:history",
                                        "MYBBS:ini"}));
    EXPECT_EQ(b.tree.Find("MYBBS:outbox")->text, "OutBox");
    EXPECT_EQ(b.tree.Find("MYBBS:history")->kind, NodeKind::AddressBook);
    EXPECT_EQ(b.tree.Find("MYBBS:ini")->text, "Area Configuration");
    EXPECT_EQ(b.tree.Find("MYBBS.TU1")->kind, NodeKind::Packet);
    EXPECT_TRUE(b.tree.Find("MYBBS")->expanded);
    EXPECT_EQ(b.countText, "2 object(s)");
    EXPECT_EQ(app.prompts.Questions(), std::vector<std::string>{kReplyQuestion});

    // A history record matching the packet's present time gives its counts.
    ASSERT_TRUE(WriteHistory(app.folder, "MYBBS", tu1, 12, 3));
    // The rows are built when the node is opened, so the new record shows only after opening it
    // again. MO1 has no record and keeps its question mark.
    OpenNode(app.ctx, "MYBBS");
    EXPECT_EQ(b.list.Rows()[0].sub[2], "12");
    EXPECT_EQ(b.list.Rows()[0].sub[3], "3");
    EXPECT_EQ(b.list.Rows()[1].sub[2], "?");
}

// A stable sort would give MO3, MO1, MO2. The test pins the other order, so replacing the sort by
// a stable one changes what users see and fails here.
TEST(PacketListing, SameAgeKeepsTheExchangeSortOrder) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1", 50);
    app.AddPacket(spec, "MYBBS.MO2", 50);
    app.AddPacket(spec, "MYBBS.MO3", 10);
    ListPackets(app.ctx, "MYBBS");
    EXPECT_EQ(app.browser.progress, 10);
    // The first pass swaps MO1 with the younger MO3, leaving MO2 before MO1.
    EXPECT_EQ(app.RowKeys(), (std::vector<std::string>{"MYBBS.MO3", "MYBBS.MO2", "MYBBS.MO1"}));
}

// A killed rewrite leaves its temporary, and libzip's beside it: neither is a packet, and
// those of an earlier run are removed. One written during this run may still be in use.
TEST(PacketListing, ListsOnlyPacketNamesAndRemovesStaleTemporaries) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1", 50);
    // The second name carries a further suffix after ".tmp". The third is in lower case and its
    // packet does not exist, so neither case nor a missing packet may spare a temporary.
    const std::vector<std::string> stale = {"MYBBS.MO1.79ba4a4df0a752ca.tmp",
                                            "MYBBS.MO1.79ba4a4df0a752ca.tmp.1ohzq9",
                                            "mybbs.th1.0123456789abcdef.tmp"};
    for (const auto& name : stale) {
        NavApp::WriteFile(app.downloads / name, "PK");
        // Set after writing, since writing renews the file's time.
        NavApp::SetAge(app.downloads / name, 3600);
    }
    // Each is kept for a reason of its own: the first was written just now, the second is no
    // temporary, and the third belongs to another BBS.
    const std::vector<std::string> kept = {"MYBBS.MO1.fedcba9876543210.tmp", "MYBBS.MO1.bak",
                                           "OTHER.MO1.79ba4a4df0a752ca.tmp"};
    for (const auto& name : kept) NavApp::WriteFile(app.downloads / name, "PK");
    // Made as old as the stale ones, so that only its BBS id can save it.
    NavApp::SetAge(app.downloads / "OTHER.MO1.79ba4a4df0a752ca.tmp", 3600);

    ListPackets(app.ctx, "MYBBS");

    EXPECT_EQ(app.RowKeys(), std::vector<std::string>{"MYBBS.MO1"});
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(app.downloads / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(app.downloads / name)) << name;
}

TEST(PacketListing, SizesThroughThePicture) {
    NavApp app;
    app.Register(SamplePacket());
    struct Case {
        const char* name;
        std::size_t size;
        const char* shown;
    };
    // Grouped as the user's locale groups (the fake clock's: English thousands).
    const Case cases[] = {{"MYBBS.MO1", 999, "999 Bytes"},
                          {"MYBBS.TU1", 123456, "123,456 Bytes"},
                          {"MYBBS.WE1", 1234567, "1,234,567 Bytes"},
                          {"MYBBS.TH1", 12, "12 Bytes"}};
    // Plain filler instead of archives: the listing takes the size from the file and needs no
    // valid packet.
    for (const auto& c : cases) NavApp::WriteFile(app.downloads / c.name, std::string(c.size, 'x'));
    ListPackets(app.ctx, "MYBBS");
    for (const auto& c : cases) {
        // The files are written almost together, so their order by age is not fixed and rows are
        // looked up by key.
        int i = app.RowIndex(c.name);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_EQ(app.browser.list.Rows()[i].sub[1], c.shown);
    }
}

TEST(PacketListing, MissingDownloadFolderIsReported) {
    NavApp app;
    app.Register(SamplePacket());
    const std::string gone = app.DownloadFolder() + "gone/";
    // Replaces the descriptor Register wrote, so the BBS is still known but points to a folder
    // that does not exist.
    NavApp::WriteFile(app.root / "Data" / "MYBBS.dir", gone + "\r\n");
    StartBrowser(app.ctx);
    // Stands for a packet listed earlier; opening the BBS must drop it although no new listing can
    // be read.
    app.browser.tree.Add("MYBBS", "MYBBS.OLD", "MYBBS.OLD", NodeKind::Packet);

    OpenNode(app.ctx, "MYBBS");

    ASSERT_EQ(app.prompts.shown.size(), 1u);
    EXPECT_EQ(app.prompts.shown[0].text,
              "The download folder " + gone + " of this BBS cannot be found.");
    EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");
    EXPECT_TRUE(app.browser.list.Empty());
    EXPECT_EQ(app.browser.contentsCaption, "Packet listing");
    // The fixed children stay, so the outbox, address book and configuration can be reached
    // without the folder.
    EXPECT_EQ(app.ChildKeys("MYBBS"),
              (std::vector<std::string>{"MYBBS:outbox", "MYBBS:history", "MYBBS:ini"}));
}

// A packet missing its FTI file.
void WriteBrokenPacket(NavApp& app, const std::string& name) {
    auto files = BuildPacketFiles(SamplePacket());
    // The archive itself is sound, so extraction succeeds and only the check for the packet's
    // files can refuse it.
    WriteZip(app.downloads / name,
             {{"MYBBS.INF", files.inf}, {"MYBBS.MIX", files.mix}, {"MYBBS.DAT", files.dat}});
}

TEST(Unpacking, InvalidPacketIsReportedAndUnpackedAgainNextTime) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    WriteBrokenPacket(app, "MYBBS.MO1");
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");
    // Left in Work to show that a failed unpacking removes the whole folder, older contents
    // included.
    NavApp::WriteFile(app.root / "Work" / "stale.txt", "from before");

    OpenNode(app.ctx, "MYBBS.MO1");

    EXPECT_EQ(app.prompts.Messages(), std::vector<std::string>{"Invalid Blue Wave mail packet"});
    EXPECT_EQ(app.prompts.shown.back().title, "Velmorinth");
    EXPECT_FALSE(fs::exists(app.root / "Work"));
    // The marker must not name the refused packet, or the next opening would take it as unpacked
    // and skip the extraction.
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.mik");
    // No listing and no history record.
    EXPECT_EQ(app.RowKeys(), std::vector<std::string>{"MYBBS.MO1"});
    EXPECT_FALSE(ReadHistory(app.folder, "MYBBS", app.downloads / "MYBBS.MO1"));

    // The download is completed; opening the packet again unpacks it.
    app.AddPacket(spec, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1");
    // Messages pile up over the test, so one still means that the second opening reported nothing.
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");
    EXPECT_TRUE(ExistsNoCase(app.root / "Work", "MYBBS.FTI"));
    EXPECT_EQ(app.browser.contentsCaption, "Area listing");
}

TEST(Unpacking, WithoutValidationAnIncompletePacketIsKept) {
    NavApp app;
    app.Register(SamplePacket());
    WriteBrokenPacket(app, "MYBBS.MO1");
    // The last argument turns the validation off: the same incomplete packet that is refused above
    // is now accepted and marked as open.
    EXPECT_TRUE(UnpackPacket(app.ctx, "MYBBS", "MYBBS.MO1", false));
    EXPECT_TRUE(app.prompts.shown.empty());
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");
    EXPECT_TRUE(ExistsNoCase(app.root / "Work", "MYBBS.INF"));
    EXPECT_EQ(app.browser.progress, 10);
    EXPECT_EQ(app.browser.statusText, "");
}

TEST(Unpacking, ExtractsOnlyWhenTheMarkerDiffers) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1");
    // The marker does not name MYBBS.MO1 yet, so the first call must clear Work before extracting.
    NavApp::WriteFile(app.root / "Work" / "OLD.INF", "old packet");
    ASSERT_TRUE(UnpackPacket(app.ctx, "MYBBS", "MYBBS.MO1", true));
    EXPECT_FALSE(fs::exists(app.root / "Work" / "OLD.INF"));
    EXPECT_EQ(app.browser.openPacketMarker, "MYBBS.MO1");

    // Extraction clears Work, as just shown, so this file survives only if the second call
    // extracts nothing.
    NavApp::WriteFile(app.root / "Work" / "marker.txt", "kept");
    ASSERT_TRUE(UnpackPacket(app.ctx, "MYBBS", "MYBBS.MO1", true));
    EXPECT_TRUE(fs::exists(app.root / "Work" / "marker.txt"));
}

TEST(OpeningAPacket, RefreshesTheInfCopyRecordsHistoryAndFillsPers) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    auto mo1 = app.AddPacket(spec, "MYBBS.MO1", 60);
    const fs::path copy = app.root / "Data" / "MYBBS.inf";
    NavApp::WriteFile(copy, "an old copy");
    // The copy is 3600 seconds old and the packet 60, so the copy is the older of the two.
    NavApp::SetAge(copy, 3600);
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");

    OpenNode(app.ctx, "MYBBS.MO1");

    EXPECT_EQ(NavApp::ReadFile(copy), BuildPacketFiles(spec).inf);
    auto counts = ReadHistory(app.folder, "MYBBS", mo1);
    ASSERT_TRUE(counts);
    // Five messages in area 12 and two in area 3 make 7; only "Two" is addressed to the user,
    // which makes 1 personal.
    EXPECT_EQ(counts->total, 7);
    EXPECT_EQ(counts->personal, 1);
    const Row& first = app.browser.list.Rows().at(0);
    EXPECT_EQ(first.kind, RowKind::Personal);
    ASSERT_GE(first.sub.size(), 3u);
    EXPECT_EQ(first.sub[2], "1");

    // Opened again while unpacked: no extraction, but the copy and the record are renewed.
    NavApp::WriteFile(copy, "older still");
    NavApp::SetAge(copy, 7200);
    // With the earlier record gone, the one read below can only come from the second opening.
    fs::remove(app.root / "Data" / "MYBBS.Log");
    NavApp::WriteFile(app.root / "Work" / "marker.txt", "kept");
    OpenNode(app.ctx, "MYBBS.MO1");
    EXPECT_TRUE(fs::exists(app.root / "Work" / "marker.txt"));
    EXPECT_EQ(NavApp::ReadFile(copy), BuildPacketFiles(spec).inf);
    EXPECT_TRUE(ReadHistory(app.folder, "MYBBS", mo1));

    // The packet listing now shows the counts.
    OpenNode(app.ctx, "MYBBS");
    EXPECT_EQ(app.browser.list.Rows().at(0).sub[2], "7");
    EXPECT_EQ(app.browser.list.Rows().at(0).sub[3], "1");
}

TEST(OpeningAPacket, AreaCountGoesToTheStatusBar) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1");
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    // The packet has two areas, but the listing counts further rows too, such as the Personal one.
    EXPECT_EQ(app.browser.countText, "4 object(s)");
    OpenNode(app.ctx, "MYBBS.MO1:12");
    // Area 12 holds five messages; listing them marks none as read, so all five count as unread.
    EXPECT_EQ(app.browser.countText, "5 object(s) (5 unread)");
}

}  // namespace
}  // namespace vm::testing
