// A QWK BBS end to end: its packet registers it, opens into its conferences, a reply goes into
// the outbox and out as the REP a door reads; a REP another reader wrote comes back into the
// outbox and goes out again whole.
#include "replies/qwk_reply.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/codecs.h"
#include "formats/pdq.h"
#include "formats/qwk.h"
#include "navigation/packets_fixture.h"
#include "navigation/threads.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "replies/area_config.h"
#include "replies/compose.h"
#include "replies/reply_packet.h"
#include "session/add_bbs.h"
#include "session/session.h"
#include "settings/code_pages.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/compose_ok.h"
#include "support/qwk_fixture.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;
using namespace qwk_fixture;

// The replies of a REP in the download folder, unpacked into `rep-read`.
std::vector<RepMessage> RepIn(NavApp& app, const std::string& name, bool utf8 = false) {
    const fs::path into = app.root / "rep-read";
    fs::create_directories(into);
    EmptyFolder(into);
    EXPECT_TRUE(ExtractAll(app.downloads / name, into).ok);
    const auto msg = ReadWholeFile(into / "VELM.MSG");
    EXPECT_TRUE(msg) << "no VELM.MSG in " << name;
    const auto rep = ParseRepMsg(msg.value_or(""), utf8);
    EXPECT_TRUE(rep);
    if (rep) {
        EXPECT_EQ(rep->bbsId, "VELM");
    }
    return rep ? rep->messages : std::vector<RepMessage>{};
}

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
    std::vector<RepMessage> Rep(const std::string& name) { return RepIn(*this, name); }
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
              (std::vector<std::string>{"VELM.QWK:Personal", "VELM.QWK:Files", "VELM.QWK:Bulletins",
                                        "VELM.QWK:0", "VELM.QWK:1001"}));
    // The welcome screen CONTROL.DAT names is a bulletin; the news and goodbye files it names
    // are not in the packet.
    OpenNode(app.ctx, "VELM.QWK:Bulletins");
    EXPECT_EQ(app.RowKeys(), std::vector<std::string>{"BLT:HELLO"});
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    EXPECT_NE(ParseRtf(app.messagePane.rtf).PlainText().find("Welcome"), std::string::npos);
    OpenNode(app.ctx, "VELM.QWK:0");
    const auto& rows = app.browser.list.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].sub,
              (std::vector<std::string>{"Bartholomew Featherstoneh", "Test User",
                                        "Re: Best door games of al", "20260301104400"}));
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
    // A paragraph typed as one long line.
    std::string paragraph;
    for (int i = 0; i < 30; ++i) paragraph += (i ? " word" : "word") + std::to_string(i);
    const fs::path text = app.root / "Out" / "00001.msg";
    ASSERT_TRUE(WriteFileAtomically(text, ReadWholeFile(text).value_or("") + paragraph + "\r\n"));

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
    // Doors take lines of at most 79 characters: the paragraph breaks between its words.
    std::string words;
    for (const std::string& line : r.lines) {
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("word", 0) == 0) words += (words.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(words, paragraph);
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
            // A QWK header dates a message to the minute.
            for (const Row& r : app.browser.list.Rows()) {
                rows.push_back(r.sub);
                rows.back().back().resize(12);
            }
        }
        return rows;
    };
    const auto blueWave = listing(false);
    EXPECT_GT(blueWave.size(), 8u);
    EXPECT_EQ(listing(true), blueWave);
}

// Synchronet with HEADERS.DAT and QWKE: a From and a Subject longer than the records hold are
// listed whole, answered whole, and go out whole in HEADERS.DAT (QWKE's lines cut at 71); the
// REP read back keeps them so.
TEST(QwkBbs, LongFieldsAreListedAnsweredAndSentWhole) {
    NavApp app;
    StartBrowser(app.ctx);
    const std::string sender = "Maximilian von Hohenzollern-Sigmaringen";
    const std::string subject =
        "A subject that runs on and on, far past the seventy-one bytes a record holds";
    std::string dat = TextBlocks("Produced by Synchronet");
    dat += Header(' ', "70001", "03-01-26", "10:07", "All", sender.substr(0, 25),
                  subject.substr(0, 25), "0", "2", 1001);
    dat += TextBlocks("From: " + sender + "\xE3Hello all.\xE3");
    WriteZip(app.downloads / "VELM.QWK",
             {{"CONTROL.DAT", kExampleControl},
              {"MESSAGES.DAT", dat},
              {"TOREADER.EXT", "AREA 1001 aE\r\n"},
              {"HEADERS.DAT", "[80]\nUtf8 = false\nMessage-ID: <70001.general@vert>\nSubject: " +
                                  subject + "\n"}});
    app.prompts.files.push_back((app.downloads / "VELM.QWK").string());
    ASSERT_TRUE(AddBbs(app.ctx).done);
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM.QWK");
    OpenNode(app.ctx, "VELM.QWK:1001");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    const Row& row = app.browser.list.Rows()[0];
    EXPECT_EQ(row.text, "70001");
    ASSERT_EQ(row.sub.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(row.sub.begin(), row.sub.begin() + 3),
              (std::vector<std::string>{sender, "All", subject}));

    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->to.text, sender);
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    const std::string reSubject = form->subject.text;
    EXPECT_GT(reSubject.size(), 71u);
    ASSERT_TRUE(BuildReplyPacket(app.ctx));

    const auto check = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const auto replies = RepIn(app, "velm.rep");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].reference, 70001);
        ASSERT_GE(replies[0].lines.size(), 3u);
        EXPECT_EQ(replies[0].lines[0], "To: " + sender);
        EXPECT_EQ(replies[0].lines[1], "Subject: " + reSubject.substr(0, 71));
        const std::string headers =
            ReadWholeFile(app.root / "rep-read" / "HEADERS.DAT").value_or("");
        EXPECT_NE(headers.find("To: " + sender + "\n"), std::string::npos) << headers;
        EXPECT_NE(headers.find("Subject: " + reSubject + "\n"), std::string::npos) << headers;
        EXPECT_NE(headers.find("In-Reply-To: <70001.general@vert>\n"), std::string::npos)
            << headers;
        bool link = false;
        for (const std::string& line : replies[0].lines)
            link |= line == "@REPLY: <70001.general@vert>";
        EXPECT_TRUE(link);
    };
    check("written");
    OpenNode(app.ctx, "MyComputer");
    OpenNode(app.ctx, "VELM");  // the REP loaded back into the outbox
    OpenNode(app.ctx, "MyComputer");
    check("loaded and written again");
}

// A BBS that sent UTF-8 (HEADERS.DAT's Utf8 = true) is answered in UTF-8, lines ended by LF,
// its section saying so; letters CP437 lacks come through.
TEST(QwkBbs, ABbsThatSentUtf8IsAnsweredInUtf8) {
    NavApp app;
    StartBrowser(app.ctx);
    std::string dat = TextBlocks("Produced by Synchronet");
    dat += Header(' ', "5", "03-01-26", "10:07", "All", "\xE5\xB1\xB1\xE7\x94\xB0",
                  "\xE3\x81\x93\xE3\x82\x93", "0", "2", 1001);
    dat += TextBlocks("\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\n");
    WriteZip(app.downloads / "VELM.QWK",
             {{"CONTROL.DAT", kExampleControl},
              {"MESSAGES.DAT", dat},
              {"HEADERS.DAT", "[80]\nUtf8 = true\nMessage-ID: <5.general@vert>\n"}});
    app.prompts.files.push_back((app.downloads / "VELM.QWK").string());
    ASSERT_TRUE(AddBbs(app.ctx).done);
    // Every letter came in UTF-8: the BBS is read in UTF-8 from the start.
    EXPECT_STREQ(BbsCodePage(app.folder.SettingsFile(), "VELM"), "UTF-8");
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM.QWK");
    OpenNode(app.ctx, "VELM.QWK:1001");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.Rows()[0].sub[0], "\xE5\xB1\xB1\xE7\x94\xB0");
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    const auto replies = RepIn(app, "velm.rep", true);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].to, "\xE5\xB1\xB1\xE7\x94\xB0");
    bool quoted = false;
    for (const std::string& line : replies[0].lines)
        quoted |= line.find("\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB") != std::string::npos;
    EXPECT_TRUE(quoted);
    const std::string headers = ReadWholeFile(app.root / "rep-read" / "HEADERS.DAT").value_or("");
    EXPECT_NE(headers.find("Utf8 = true\n"), std::string::npos) << headers;
}

// Packets as other doors leave them: members in lower case (Enigma 1/2), a file name in lower
// case, no MESSAGES.DAT at all or one of its first block only (no new mail).
TEST(QwkBbs, PacketsOfOtherDoorsAndOfNoNewMailOpen) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> members;
        std::size_t messages;
    };
    const std::vector<Case> cases = {
        {"velm.qwk", {{"control.dat", kExampleControl}, {"messages.dat", ExampleMessages()}}, 2},
        {"VELM.QW1", {{"CONTROL.DAT", kExampleControl}}, 0},
        {"VELM.Q10", {{"CONTROL.DAT", kExampleControl}, {"MESSAGES.DAT", TextBlocks("Qmail")}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavApp app;
        StartBrowser(app.ctx);
        WriteZip(app.downloads / c.name, c.members);
        app.prompts.files.push_back((app.downloads / c.name).string());
        ASSERT_TRUE(AddBbs(app.ctx).done);
        EXPECT_TRUE(app.prompts.Messages().empty());
        OpenNode(app.ctx, "VELM");
        EXPECT_EQ(app.RowKeys(), std::vector<std::string>{c.name});
        OpenNode(app.ctx, c.name);
        EXPECT_TRUE(app.browser.PacketOpen());
        if (c.messages) OpenNode(app.ctx, std::string(c.name) + ":0");
        const auto& rows = app.browser.list.Rows();
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), IsMessage)),
                  c.messages);
        EXPECT_TRUE(app.prompts.Messages().empty());
    }
}

// A BBS is one or the other by the packet opened last: after a Blue Wave packet of the same
// BBS its replies go out as a Blue Wave reply packet again.
TEST(QwkBbs, ABlueWavePacketOpenedLastMakesTheBbsBlueWaveAgain) {
    QwkApp app;
    ASSERT_TRUE(app.added.done);
    PacketSpec spec = SamplePacket("VELM");
    app.AddPacket(spec, "VELM.MO1");
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM.QWK");
    EXPECT_TRUE(QwkFactsOf(app.folder, "VELM"));
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM.MO1");
    EXPECT_FALSE(QwkFactsOf(app.folder, "VELM"));
}

}  // namespace
}  // namespace vm::testing
