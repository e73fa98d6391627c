// A QWK BBS end to end: its packet registers it, opens into its conferences, a reply goes into
// the outbox and out as the REP a door reads; a REP another reader wrote comes back into the
// outbox and goes out again whole.
#include <gtest/gtest.h>

#include "formats/codecs.h"
#include "formats/pdq.h"
#include "formats/qwk.h"
#include "navigation/packets_fixture.h"
#include "navigation/threads.h"
#include "reading/viewer.h"
#include "replies/area_config.h"
#include "replies/compose.h"
#include "replies/reply_packet.h"
#include "session/add_bbs.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/compose_ok.h"
#include "support/qwk_fixture.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;
using namespace qwk_fixture;

struct QwkApp : NavApp {
    QwkApp() {
        StartBrowser(ctx);
        WriteZip(downloads / "VELM.QWK", {{"CONTROL.DAT", kExampleControl},
                                          {"MESSAGES.DAT", ExampleMessages()},
                                          {"DOOR.ID", kExampleDoorId},
                                          {"HELLO", "Welcome\r\n"}});
        prompts.files.push_back((downloads / "VELM.QWK").string());
        added = AddBbs(ctx);
    }
    // The replies of the REP in the download folder.
    std::vector<RepMessage> Rep(const std::string& name) {
        const fs::path into = root / "rep-read";
        fs::create_directories(into);
        EmptyFolder(into);
        EXPECT_TRUE(ExtractAll(downloads / name, into).ok);
        const auto msg = ReadWholeFile(into / "VELM.MSG");
        EXPECT_TRUE(msg) << "no VELM.MSG in " << name;
        const auto rep = ParseRepMsg(msg.value_or(""), false);
        EXPECT_TRUE(rep);
        if (rep) {
            EXPECT_EQ(rep->bbsId, "VELM");
        }
        return rep ? rep->messages : std::vector<RepMessage>{};
    }
    BbsAdded added;
};

TEST(QwkBbs, ItsPacketRegistersItAndOpensIntoItsConferences) {
    QwkApp app;
    ASSERT_TRUE(app.added.done);
    EXPECT_EQ(app.added.id, "VELM");
    OpenNode(app.ctx, "VELM");
    EXPECT_EQ(app.RowKeys(), (std::vector<std::string>{"VELM.QWK"}));
    OpenNode(app.ctx, "VELM.QWK");
    EXPECT_EQ(app.ChildKeys("VELM.QWK"),
              (std::vector<std::string>{"VELM.QWK:Personal", "VELM.QWK:Files", "VELM.QWK:0",
                                        "VELM.QWK:1001"}));
    OpenNode(app.ctx, "VELM.QWK:0");
    const auto& rows = app.browser.list.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].sub, (std::vector<std::string>{"Bartholomew Featherstoneh", "Test User",
                                                     "Re: Best door games of al"}));
    app.browser.list.selected = 1;
    ShowListItem(app.ctx);
    const std::string shown = app.messagePane.rtf + app.messagePane.plain;
    EXPECT_NE(shown.find("See you at the meeting, se"), std::string::npos) << shown;
    // The reference number links the reply to the message it answers.
    const auto original = FindOriginal(app.ctx);
    ASSERT_TRUE(original);
    EXPECT_EQ(
        app.browser.list.Rows()[static_cast<std::size_t>(RowOfFound(app.browser.list, *original))]
            .text,
        "00101");
}

TEST(QwkBbs, AReplyGoesOutAsTheRepADoorReads) {
    QwkApp app;
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM.QWK");
    OpenNode(app.ctx, "VELM.QWK:1001");
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->to.text, "Bj\x94rn M\x81ller");
    ASSERT_TRUE(ComposeOk(app.ctx, *form));

    const Outcome packed = BuildReplyPacket(app.ctx);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed.file, app.downloads / "velm.rep");
    const auto replies = app.Rep("velm.rep");
    ASSERT_EQ(replies.size(), 1u);
    const RepMessage& r = replies[0];
    EXPECT_EQ(r.conference, 1001);
    EXPECT_EQ(r.reference, 201);
    EXPECT_FALSE(r.isPrivate);
    EXPECT_EQ(r.to, "Bj\x94rn M\x81ller");
    EXPECT_EQ(r.from, "Test User");
    EXPECT_EQ(r.subject, "Re: Se\xA4or's \xAB-price sale");
    ASSERT_FALSE(r.lines.empty());
    // Our control lines stay home; the quote of the answered text goes out in CP437.
    for (const std::string& line : r.lines) EXPECT_EQ(line.find('\x01'), std::string::npos);
    bool quoted = false;
    for (const std::string& line : r.lines)
        quoted |= line.find("Tr\x8As bien") != std::string::npos;
    EXPECT_TRUE(quoted);
}

// MultiMail 0.52's REP of the worked example (the bytes it wrote): loaded at the BBS's
// opening, shown in the outbox, and written back with the same reply.
TEST(QwkBbs, AnotherReadersRepLoadsIntoTheOutboxAndGoesOutAgainWhole) {
    QwkApp app;
    std::string msg = TextBlocks("VELM");
    msg += Header(' ', " 1001", "12-31-26", "21:32", "Bj\x94rn M\x81ller", "Test User",
                  "Re: Se\xA4or's \xAB-price sale", " 201", "2", 1001, "   ");
    msg += TextBlocks("Thanks, see you at the caf\x82.\xE3 \xE3--- MultiMail/Linux v0.52\xE3");
    WriteZip(app.downloads / "velm.rep", {{"VELM.MSG", msg}});

    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM:outbox");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.Rows()[0].sub[1], "Bj\x94rn M\x81ller");
    EXPECT_EQ(app.browser.list.Rows()[0].sub[2], "Re: Se\xA4or's \xAB-price sale");

    OpenNode(app.ctx, "MyComputer");  // the outbox goes back into its reply packet
    EXPECT_EQ(ListFiles(app.downloads, "*.rep"), std::vector<std::string>{"velm.rep"});
    const auto replies = app.Rep("velm.rep");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].conference, 1001);
    EXPECT_EQ(replies[0].reference, 201);
    EXPECT_EQ(replies[0].date, "12-31-26");
    EXPECT_EQ(replies[0].lines, (std::vector<std::string>{"Thanks, see you at the caf\x82.", " ",
                                                          "--- MultiMail/Linux v0.52"}));
}

// A door that takes ADD and DROP control messages (and no QWKE) hears of an area dropped as
// its DOOR.ID asks, TODOOR.EXT beside; the REP read back gives the same pending choice and no
// waiting message.
TEST(QwkBbs, AnAreaDroppedGoesOutAsAControlMessageAndComesBackAsTheAreaChoice) {
    QwkApp app;
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM:ini");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    app.browser.list.selected = 1;  // 1001 General
    ToggleAreaSubscription(app.ctx.browser);
    OpenNode(app.ctx, "MyComputer");

    const auto replies = app.Rep("velm.rep");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].conference, 1001);
    EXPECT_EQ(replies[0].to, "VELMAIL");
    EXPECT_EQ(replies[0].subject, "DROP");
    EXPECT_EQ(replies[0].from, "Test User");
    EXPECT_EQ(ReadWholeFile(app.root / "rep-read" / "TODOOR.EXT"), "AREA 1001 D\r\n");

    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM:outbox");
    EXPECT_EQ(app.browser.list.Size(), 0u);
    const auto pdq = ReadWholeFile(app.root / "Out" / "VELM.pdq");
    ASSERT_TRUE(pdq);
    EXPECT_EQ(ReadPdqRecords(*pdq).size(), 1u);
    EXPECT_EQ(FieldText(ReadPdqRecords(*pdq)[0]), "0");
}

// The demo packet written by a QWK door and by a Blue Wave door lists the same conferences
// and the same messages, long names and subjects whole.
TEST(QwkBbs, TheDemoPacketListsTheSameAsQwkAndAsBlueWave) {
    const auto listing = [](bool qwk) {
        NavApp app;
        StartBrowser(app.ctx);
        const PacketSpec spec = DemoPacket();
        const std::string name = qwk ? "DEMO.QWK" : "DEMO.MO1";
        if (qwk)
            WriteQwkPacket(spec, app.downloads / name);
        else
            WritePacket(spec, app.downloads / name);
        app.prompts.files.push_back((app.downloads / name).string());
        EXPECT_TRUE(AddBbs(app.ctx).done);
        OpenNode(app.ctx, "DEMO");
        OpenNode(app.ctx, name);
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> areas;
        for (const Row& r : app.browser.list.Rows())
            if (r.kind == RowKind::Area) areas.push_back(r.key.substr(r.key.find(':')));
        for (const Row& r : app.browser.list.Rows()) rows.push_back(r.sub);
        for (const std::string& area : areas) {
            OpenNode(app.ctx, name + area);
            for (const Row& r : app.browser.list.Rows()) rows.push_back(r.sub);
        }
        return rows;
    };
    const auto blueWave = listing(false);
    EXPECT_GT(blueWave.size(), 8u);
    EXPECT_EQ(listing(true), blueWave);
}

}  // namespace
}  // namespace vm::testing
