// The area, message, personal and outbox listings, sorting and the new-files document, over a
// packet unpacked into a temporary Work folder.
#include "navigation/listings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "formats/message_date.h"
#include "model/keys.h"
#include "navigation/search.h"
#include "reading/message_status.h"
#include "reading/message_text.h"
#include "reading/print_save.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "session/session.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::BuilderArea;
using testing::BuilderMessage;
using testing::PacketSpec;
using testing::TestApp;

// The name is both the packet's node key in the tree and the start of its children's keys, as in
// "DEMO.MO1:12" and "DEMO.MO1:Personal".
const std::string kPacket = "DEMO.MO1";

// Binary mode keeps the CR LF pairs and NUL bytes as given. An existing file is replaced, which
// lets a test overwrite what Unpack wrote. The temporary stream closes at the end of the
// statement, so the bytes are on disk before the code under test opens the file.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every message gets the same text and the sender address 2:332/7, which the message keys must
// later give back.
BuilderMessage Msg(std::string from, std::string to, std::string subject) {
    BuilderMessage m;
    m.from = std::move(from);
    m.to = std::move(to);
    m.subject = std::move(subject);
    m.text = "Hello\r\n";
    m.zone = 2;
    m.net = 332;
    m.node = 7;
    return m;
}

// Area 12 holds five messages, area 7 two (one to the alias in other letters), area 1234 one;
// area 3 has an INF record but no messages.
PacketSpec Spec() {
    // The order of the areas sets the order of the headers in the FTI: records 0 and 1 are area
    // 7's, 2 to 6 area 12's and 7 is area 1234's, eight in all. Tests count on this for offsets,
    // and change areas[0] (area 7) and areas[3] (area 1234) by index.
    PacketSpec spec;
    BuilderArea a7{"7", "SEVEN", "Seven Area", 1, {}, std::nullopt, true};
    // "jOHNNY" is matched through the alias, while area 1234's "John Reader" is the login, so each
    // way of being personal has one message.
    a7.messages = {Msg("Zed", "jOHNNY", "About you"), Msg("Amy", "All", "General")};
    BuilderArea a3{"3", "THREE", "Empty Area", 1, {}, std::nullopt, false};
    // The number has a leading zero here, but the row key, the tree key and the status line all
    // use plain 12.
    BuilderArea a12{"012", "TWELVE", "Twelve Area", 1, {}, std::nullopt, true};
    // Senders and subjects are out of order in different ways, so sorting by position, by From and
    // by Subj gives three different results.
    a12.messages = {Msg("Carl", "All", "m"), Msg("Bob", "All", "c"), Msg("Eve", "All", "a"),
                    Msg("Dan", "All", "e"), Msg("Al", "All", "b")};
    BuilderArea a1234{"1234", "BIG", "Big Area", 1, {}, std::nullopt, true};
    a1234.messages = {Msg("X", "John Reader", "Hi")};
    spec.areas = {a7, a3, a12, a1234};
    return spec;
}

// The packet is in Work and named by the marker, so the listings do not unpack it again.
struct Listings : ::testing::Test {
    TestApp app;
    // Kept after unpacking so that a test can cut the header bytes or parse them again to compare
    // with the rows.
    testing::PacketFiles files;

    // Bytes in extraMix follow the builder's own index records. One record is the area number
    // padded to 6 bytes, a word with the message count, a word with the personal count and a long
    // with the byte offset of the area's first header in the FTI.
    void Unpack(const PacketSpec& spec, const std::string& extraMix = "") {
        files = testing::BuildPacketFiles(spec);
        const fs::path work = app.root / "Work";
        WriteFile(work / "DEMO.INF", files.inf);
        WriteFile(work / "DEMO.MIX", files.mix + extraMix);
        WriteFile(work / "DEMO.FTI", files.fti);
        WriteFile(work / "DEMO.DAT", files.dat);
        // Left out when the spec has no new-files text, which gives the missing-file case.
        if (spec.newFiles) WriteFile(work / "NEWFILES.BW", *spec.newFiles);
        WriteFile(app.root / "Data" / "DEMO.inf", files.inf);
        app.browser.openPacketMarker = kPacket;
        Tree& tree = app.browser.tree;
        // Some tests call Unpack once per round of a loop. Without the reset, the nodes below
        // would be added on top of those of the round before.
        ResetTree(app.ctx.browser.tree);
        // The BBS node comes first because the packet and the outbox are hung under its key.
        tree.Add("MyComputer", "DEMO", "Velmorinth Demo BBS", NodeKind::Bbs);
        tree.Add("DEMO", kPacket, kPacket, NodeKind::Packet);
        tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
    }
    // The status file has one line per area, "number=digits", with one digit per message in
    // position order: 0 is unread, 1 read, 2 replied and 3 forwarded. Unpack does not write this
    // file, so a test without this call starts with no marks.
    void Status(const std::string& bytes) { WriteFile(app.root / "Work" / "DEMO.Exp", bytes); }

    std::vector<RowKind> Kinds() const {
        std::vector<RowKind> kinds;
        for (const Row& r : app.browser.list.Rows()) kinds.push_back(r.kind);
        return kinds;
    }
    std::vector<std::string> Column(std::size_t c) const {
        std::vector<std::string> cells;
        for (const Row& r : app.browser.list.Rows()) cells.push_back(r.Cell(c));
        return cells;
    }
    std::optional<Row> RowByKey(const std::string& key) const {
        for (const Row& r : app.browser.list.Rows())
            if (r.key == key) return r;
        return std::nullopt;
    }
};

TEST_F(Listings, AreaListingCountsUnreadFromTheStatusLineAndSkipsEmptyAreas) {
    // An index entry with no messages, as some doors write for an area they offer.
    Unpack(Spec(), PadField("3", 6) + WriteWord(0) + WriteWord(0) + WriteLong(0));
    Status("7=11\r\n12=01302\r\n");

    const PacketSums sums = ListPacketAreas(app.ctx, kPacket);

    EXPECT_EQ(app.browser.contentsCaption, "Area listing");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"", "", "007", "012", "1234"}));
    const std::optional<Row> twelve = RowByKey("AREA:12");
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->sub, (std::vector<std::string>{"Twelve Area", "5", "0", "2"}));
    EXPECT_EQ(twelve->kind, RowKind::Area);
    // Area 1234 has no status line: all its messages are unread.
    EXPECT_EQ(RowByKey("AREA:1234")->sub, (std::vector<std::string>{"Big Area", "1", "1", "1"}));
    EXPECT_EQ(RowByKey("AREA:7")->sub[3], "0");
    EXPECT_FALSE(RowByKey("AREA:3"));
    EXPECT_EQ(app.browser.list.Rows()[0].key, kPacket + ":Personal");
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::Personal);
    EXPECT_EQ(app.browser.list.Rows()[1].key, kPacket + ":Files");

    std::vector<std::string> children;
    for (const TreeNode* n : app.browser.tree.Children(kPacket)) children.push_back(n->key);
    EXPECT_EQ(children,
              (std::vector<std::string>{kPacket + ":Personal", kPacket + ":Files", kPacket + ":7",
                                        kPacket + ":12", kPacket + ":1234"}));
    EXPECT_EQ(app.browser.tree.Find(kPacket + ":12")->text, "Twelve Area");
    EXPECT_EQ(sums.total, 8);
    EXPECT_EQ(sums.personal, 2);
}

// Several rows marked at once; an area marked read from its listing or from the packet's area
// row; the whole packet. Replied and Forwarded stay, the other areas' lines too.
TEST_F(Listings, MarksGoToEverySelectedRowAndToWholeAreasAndPackets) {
    Unpack(Spec());
    Status("7=0\r\n12=01302\r\n");
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
    OpenNode(app.ctx, kPacket + ":12");
    app.browser.list.selected = 0;
    app.browser.list.chosen = {0, 3};
    MarkSelectedMessage(app.browser, MarkCode::Forwarded);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{RowKind::ForwardedMessage, RowKind::ReadMessage,
                                             RowKind::ForwardedMessage, RowKind::ForwardedMessage,
                                             RowKind::RepliedMessage}));
    app.browser.list.chosen.clear();
    MarkSelectedMessage(app.browser, MarkCode::Unread);
    ASSERT_EQ(AreaToMarkRead(app.browser), 12);
    EXPECT_TRUE(MarkAreasRead(app.ctx, 12));
    EXPECT_EQ(Kinds()[0], RowKind::ReadMessage);
    EXPECT_EQ(Kinds()[2], RowKind::ForwardedMessage);
    EXPECT_EQ(FindAreaMarks(ReadStatusFile(app.ctx), 12), "11332");
    EXPECT_EQ(FindAreaMarks(ReadStatusFile(app.ctx), 7), "0");

    // From the packet's area listing: the row's Unread count goes to 0 at once.
    ListPacketAreas(app.ctx, kPacket);
    app.browser.tree.selectedKey = kPacket;
    for (std::size_t i = 0; i < app.browser.list.Size(); ++i)
        if (app.browser.list.Rows()[i].key == "AREA:7") app.browser.list.selected = int(i);
    ASSERT_EQ(AreaToMarkRead(app.browser), 7);
    EXPECT_TRUE(MarkAreasRead(app.ctx, 7));
    EXPECT_EQ(RowByKey("AREA:7")->sub[3], "0");
    EXPECT_EQ(RowByKey("AREA:1234")->sub[3], "1");
    EXPECT_EQ(FindAreaMarks(ReadStatusFile(app.ctx), 7), "11");
    EXPECT_TRUE(MarkAreasRead(app.ctx, std::nullopt));
    EXPECT_EQ(RowByKey("AREA:1234")->sub[3], "0");
    EXPECT_EQ(FindAreaMarks(ReadStatusFile(app.ctx), 1234), "1");
    EXPECT_EQ(FindAreaMarks(ReadStatusFile(app.ctx), 12), "11332");
}

// The information box of a message shown from its listing tells its header: the sender's
// name over the address, To, Subject, date, area, and the attributes it carries.
TEST_F(Listings, TheInformationBoxTellsTheWholeHeader) {
    PacketSpec spec = Spec();
    spec.areas[2].messages[1].flags = 0x0001 | 0x0010;  // private, a file attached
    Unpack(spec);
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
    OpenNode(app.ctx, kPacket + ":12");
    app.browser.list.selected = 1;
    ShowListItem(app.ctx);
    const std::string text = ParseRtf(app.info.rtf).PlainText();
    EXPECT_EQ(text,
              "From: \nBob \n2:332/7 \n\nTo: \nAll \n\nSubject: \nc \n\n"
              "Date/Time: \n22 Dec 26  10:00:00 \n\nArea: \nTwelve Area \n\n"
              "Flags: \nPrivate, File attached ");
}

// A message in the BBS's colours is drawn in the extended view, as the characters the screen
// shows; switched off, or in the text view, its codes show as they are. Quoting and printing
// take the characters without the codes.
TEST_F(Listings, AMessageInColoursIsDrawnAndQuotedWithoutItsCodes) {
    PacketSpec spec = Spec();
    spec.areas[2].messages[0].text =
        "\x01MSGID: 2:332/7 1234abcd\r\n\x1b[1;31mWARNING\x1b[0m doors down\r\n"
        "\x01rSynchronet \x01gcolours\x01n too\r\n";
    Unpack(spec);
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
    OpenNode(app.ctx, kPacket + ":12");
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    ASSERT_GE(app.messagePane.screen.size(), 2u);
    EXPECT_EQ(app.messagePane.screen[0][0].fg, 1u);
    EXPECT_TRUE(app.messagePane.screen[0][0].bold);
    EXPECT_EQ(app.messagePane.PlainText(), "WARNING doors down\nSynchronet colours too\n");
    EXPECT_EQ(WithoutColourCodes(SplitLines(spec.areas[2].messages[0].text), ColourCodes{}),
              (std::vector<std::string>{"\x01MSGID: 2:332/7 1234abcd", "WARNING doors down",
                                        "Synchronet colours too"}));

    // On paper the colours stay, light inks in black; saved, the characters alone.
    struct ColourPrinter : LinePrinter {
        std::vector<std::vector<ColouredPiece>> lines;
        bool Begin() override { return true; }
        void PrintLine(const std::string& line) override { lines.push_back({{line, 0}}); }
        void PrintColouredLine(const std::vector<ColouredPiece>& pieces) override {
            lines.push_back(pieces);
        }
        void End() override {}
    } printer;
    PrintListItem(app.ctx, printer);
    ASSERT_GE(printer.lines.size(), 2u);
    const auto& warning = printer.lines[printer.lines.size() - 2];
    ASSERT_GE(warning.size(), 2u);
    EXPECT_EQ(warning[0].text, "WARNING");
    EXPECT_EQ(warning[0].rgb, 0xFF5555u);
    EXPECT_EQ(warning[1].text, " doors down");
    EXPECT_EQ(warning[1].rgb, 0u);  // light grey prints black

    ToggleBbsColours(app.ctx);  // off: the codes as they are, the Ctrl-A line hidden as today
    EXPECT_TRUE(app.messagePane.screen.empty());
    EXPECT_NE(ParseRtf(app.messagePane.rtf).PlainText().find("[1;31mWARNING"), std::string::npos);
    EXPECT_FALSE(app.window.showBbsColours);
    EXPECT_FALSE(app.browser.State(Command::ShowBbsColours).checked);
    EXPECT_TRUE(app.browser.State(Command::ShowBbsColours).enabled);
    ToggleBbsColours(app.ctx);
    EXPECT_FALSE(app.messagePane.screen.empty());
}

// The files the INF header names for the reader become the Bulletins node of the packet, a row
// each that Work holds, shown drawn in their colours.
TEST_F(Listings, BulletinsTheDoorNamesAreListedAndDrawn) {
    PacketSpec spec = Spec();
    spec.readerFiles = {"welcome.ans", "GONE.TXT", "../escape"};
    Unpack(spec);
    WriteFile(app.root / "Work" / "WELCOME.ANS",
              "\x1b[2J\x1b[1;33mHello\x1b[0m caller\r\n\x1a"
              "SAUCE");
    ListPacketAreas(app.ctx, kPacket);
    ASSERT_NE(app.browser.tree.Find(kPacket + ":Bulletins"), nullptr);
    OpenNode(app.ctx, kPacket + ":Bulletins");
    EXPECT_EQ(app.browser.contentsCaption, "Bulletins");
    ASSERT_EQ(Column(0), std::vector<std::string>{"welcome.ans"});
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    ASSERT_FALSE(app.messagePane.screen.empty());
    EXPECT_EQ(app.messagePane.screen[0][0].fg, 3u);
    EXPECT_EQ(app.messagePane.PlainText(), "Hello caller\n");
    EXPECT_TRUE(app.browser.State(Command::Print).enabled);

    // A packet that names none has no such node.
    Unpack(Spec());
    ListPacketAreas(app.ctx, kPacket);
    EXPECT_EQ(app.browser.tree.Find(kPacket + ":Bulletins"), nullptr);
}

TEST_F(Listings, PersonalCountAboveTotalIsTakenAsTotal) {
    PacketSpec spec = Spec();
    // Area 7 has two messages, so a claim of 9 is cut to 2. With area 1234's one, the packet's sum
    // is 3, not 10.
    spec.areas[0].personalOverride = 9;
    Unpack(spec);
    const PacketSums sums = ListPacketAreas(app.ctx, kPacket);
    EXPECT_EQ(RowByKey("AREA:7")->sub[2], "2");
    EXPECT_EQ(sums.personal, 3);
}

TEST_F(Listings, AreaMessagesTakeTheirKindsFromTheStatusLine) {
    Unpack(Spec());
    Status("12=01302\r\n");
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);

    OpenNode(app.ctx, kPacket + ":12");

    EXPECT_EQ(app.browser.contentsCaption, "Message listing for 'Twelve Area'");
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{RowKind::UnreadMessage, RowKind::ReadMessage,
                                             RowKind::ForwardedMessage, RowKind::UnreadMessage,
                                             RowKind::RepliedMessage}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"00001", "00002", "00003", "00004", "00005"}));
    EXPECT_EQ(app.browser.list.Rows()[1].sub,
              (std::vector<std::string>{"Bob", "All", "c", "20261222100000"}));
    EXPECT_EQ(app.browser.countText, "5 object(s) (2 unread)");
    EXPECT_EQ(app.browser.progress, 10);

    // The keys lead back to the FTI records of the area, position by position.
    const auto fti = testing::BuildPacketFiles(Spec()).fti;
    const std::size_t firstOfArea = 2;  // area 7's two records come first
    for (std::size_t i = 0; i < 5; ++i) {
        const auto key = MessageOf(app.browser.list.Rows()[i]);
        ASSERT_TRUE(key) << app.browser.list.Rows()[i].key;
        const FtiRecord r =
            ParseFtiRecord(std::string_view(fti).substr((firstOfArea + i) * kFtiRecordSize));
        EXPECT_EQ(key->area, 12);
        EXPECT_EQ(key->position, static_cast<long>(i + 1));
        EXPECT_EQ(key->textOffset, r.textOffset);
        EXPECT_EQ(key->textLength, r.textLength);
        EXPECT_EQ(key->date, "22 Dec 26  10:00:00");
        EXPECT_EQ(key->senderZone, 2);
        EXPECT_EQ(key->senderNet, 332);
        EXPECT_EQ(key->senderNode, 7);
    }
}

// The cells are read straight from the header block: a field that fills its width has no NUL
// and is taken whole, and a torn last header is no message.
TEST_F(Listings, RowsTakeWholeFieldsAndLeaveOutATornLastHeader) {
    PacketSpec spec;
    BuilderArea area{"5", "FULL", "Full Fields", 1, {}, std::nullopt, true};
    BuilderMessage wide = Msg(std::string(40, 'F'), std::string(36, 'T'), std::string(80, 'S'));
    wide.date = std::string(25, 'D');
    area.messages = {wide, Msg("Amy", "John Reader", "Short"), Msg("Bo", "John Reader", "Torn")};
    spec.areas = {area};
    Unpack(spec);
    WriteFile(app.root / "Work" / "DEMO.FTI", files.fti.substr(0, files.fti.size() - 10));
    app.browser.tree.Add(kPacket, kPacket + ":5", "Full Fields", NodeKind::Area);

    EXPECT_EQ(ListAreaMessages(app.ctx, kPacket + ":5"), 2);
    ASSERT_EQ(app.browser.list.Size(), 2u);
    for (const Row& row : app.browser.list.Rows()) {
        const auto key = MessageOf(row);
        ASSERT_TRUE(key) << row.key;
        const FtiRecord r = ParseFtiRecord(std::string_view(files.fti).substr(
            static_cast<std::size_t>(key->position - 1) * kFtiRecordSize, kFtiRecordSize));
        EXPECT_EQ(row.sub, (std::vector<std::string>{FieldText(r.from), FieldText(r.to),
                                                     FieldText(r.subject),
                                                     SortableMessageDate(FieldText(r.date))}));
        EXPECT_EQ(key->date, FieldText(r.date));
        EXPECT_EQ(key->textOffset, r.textOffset);
        EXPECT_EQ(key->textLength, r.textLength);
    }
    const auto& rows = app.browser.list.Rows();
    const Row& wideRow = MessageOf(rows[0])->position == 1 ? rows[0] : rows[1];
    EXPECT_EQ(wideRow.sub, (std::vector<std::string>{std::string(36, 'F'), std::string(36, 'T'),
                                                     std::string(72, 'S'), ""}));
    EXPECT_EQ(MessageOf(wideRow)->date, std::string(20, 'D'));

    ListPersonalMessages(app.ctx, kPacket + ":Personal");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.Rows()[0].sub,
              (std::vector<std::string>{"5", "Amy", "John Reader", "Short", "20261222100000"}));
}

TEST_F(Listings, AreaWithoutStatusLineIsAllUnread) {
    Unpack(Spec());
    Status("7=11\r\n");
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
    // The return value is the number of unread messages, not the number of rows. Here the two are
    // equal because area 7's line says nothing about area 12.
    EXPECT_EQ(ListAreaMessages(app.ctx, kPacket + ":12"), 5);
    EXPECT_EQ(Kinds(), std::vector<RowKind>(5, RowKind::UnreadMessage));
}

TEST_F(Listings, PersonalMessagesMatchLoginAndAliasInAnyCase) {
    Unpack(Spec());
    Status("7=3\r\n");
    app.browser.tree.Add(kPacket, kPacket + ":Personal", "Personal Messages", NodeKind::Personal);

    ListPersonalMessages(app.ctx, kPacket + ":Personal");

    EXPECT_EQ(app.browser.contentsCaption, "Message listing for 'Personal Messages'");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    const Row& toAlias = app.browser.list.Rows()[0];
    EXPECT_EQ(toAlias.sub,
              (std::vector<std::string>{"7", "Zed", "jOHNNY", "About you", "20261222100000"}));
    EXPECT_EQ(toAlias.kind, RowKind::ForwardedMessage);
    const Row& toLogin = app.browser.list.Rows()[1];
    EXPECT_EQ(toLogin.sub[0], "1234");
    EXPECT_EQ(toLogin.kind, RowKind::UnreadMessage);
    const auto key = MessageOf(toLogin);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->area, 1234);
    EXPECT_EQ(key->position, 1);
}

// The names compare without regard to case in the BBS's code page: the CP437 "JÖRG MÜLLER"
// is the login "Jörg Müller", while a CP437 name is only itself under another page's folding.
TEST_F(Listings, PersonalNamesFoldTheLettersOfTheCodePage) {
    for (const char* page : {"CP437", "CP1252"}) {
        PacketSpec spec = Spec();
        // In CP437 the bytes 94 and 99 are the small and capital ö, and 81 and 9A the small and
        // capital ü. In CP1252 the bytes 94 and 99 are punctuation, so the two names do not fold
        // together. No letter right after an escape is a hex digit, so each escape ends where it
        // should.
        spec.login = "J\x94rg M\x81ller";
        spec.areas[3].messages[0].to = "J\x99RG M\x9aLLER";
        spec.areas[3].personalOverride = 1;  // as the door counted it
        Unpack(spec);
        app.ctx.codePage = page;
        app.browser.tree.Add(kPacket, kPacket + ":Personal", "Personal Messages",
                             NodeKind::Personal);
        ListPersonalMessages(app.ctx, kPacket + ":Personal");
        // Area 7's message is found through the alias, which is plain ASCII and matches under both
        // pages. The message in area 1234 depends on the folding.
        const std::vector<std::string> ids = std::string(page) == "CP437"
                                                 ? std::vector<std::string>{"7", "1234"}
                                                 : std::vector<std::string>{"7"};
        EXPECT_EQ(Column(1), ids) << page;
    }
}

TEST_F(Listings, EmptyAliasDoesNotMakeUnaddressedMessagesPersonal) {
    PacketSpec spec = Spec();
    // Without an alias, "jOHNNY" matches nobody either, so area 7 has no personal message left.
    spec.alias.clear();
    spec.areas[0].messages[1].to.clear();
    // Area 7 still claims one personal message. Rows come from comparing names, so the claim alone
    // adds none.
    spec.areas[0].personalOverride = 1;
    Unpack(spec);
    app.browser.tree.Add(kPacket, kPacket + ":Personal", "Personal Messages", NodeKind::Personal);
    ListPersonalMessages(app.ctx, kPacket + ":Personal");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.Rows()[0].sub[1], "X");
}

TEST_F(Listings, DefaultSortFollowsTheSetting) {
    struct Case {
        int setting;
        std::vector<std::string> ids;
    };
    // From: Al Bob Carl Dan Eve; Subj: a b c e m; Date: Eve (1999) Al Bob Carl Dan, which
    // the date fields' texts would put in another order.
    PacketSpec spec = Spec();
    auto& twelve = spec.areas[2].messages;
    twelve[0].date = "01 Jan 27  09:00:00";
    twelve[1].date = "31 Dec 26  23:00:00";
    twelve[2].date = "05 Feb 99  10:00:00";
    twelve[3].date = "Sat 02 Jan 27 08:00";
    twelve[4].date = "31 Dec 26  22:59:59";
    for (const Case& c : {Case{0, {"00001", "00002", "00003", "00004", "00005"}},
                          Case{1, {"00005", "00002", "00001", "00004", "00003"}},
                          Case{2, {"00003", "00005", "00002", "00004", "00001"}},
                          Case{4, {"00003", "00005", "00002", "00001", "00004"}}}) {
        Unpack(spec);
        app.settings.SortingColumn = c.setting;
        app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
        ListAreaMessages(app.ctx, kPacket + ":12");
        EXPECT_EQ(Column(0), c.ids) << "setting " << c.setting;
    }
}

TEST_F(Listings, ClickingAColumnTwiceReversesAndAnotherColumnKeepsTheDirection) {
    Unpack(Spec());
    app.browser.tree.Add(kPacket, kPacket + ":12", "Twelve Area", NodeKind::Area);
    ListAreaMessages(app.ctx, kPacket + ":12");

    SortListByColumn(app.ctx.browser, app.ctx.events, 1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Al", "Bob", "Carl", "Dan", "Eve"}));
    SortListByColumn(app.ctx.browser, app.ctx.events, 1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Eve", "Dan", "Carl", "Bob", "Al"}));
    SortListByColumn(app.ctx.browser, app.ctx.events, 3);
    EXPECT_EQ(Column(3), (std::vector<std::string>{"m", "e", "c", "b", "a"}));
    EXPECT_EQ(app.browser.statusText, "");
}

TEST_F(Listings, OutboxListsWholeRecordsInFileOrder) {
    Unpack(Spec());
    app.browser.openPacketMarker = "DEMO.mik";
    testing::ReplySpec replies;
    testing::BuilderReply first{"John Reader", "Bob", "Re: c",     "TWELVE", 1, 2, 332, 7, 1, 0,
                                104400,        "",    "Thanks\r\n"};
    testing::BuilderReply second{"John Reader", "Ann", "Hello", "NOWHERE", 0, 0, 0, 0, 0, 0,
                                 200000,        "",    "Hi\r\n"};
    replies.replies = {first, second};
    testing::WriteReplyFiles(replies, app.root / "Out");
    // A torn last record is no reply.
    std::ofstream(app.root / "Out" / "DEMO.upl", std::ios::binary | std::ios::app)
        << std::string(200, 'x');

    ListOutbox(app.ctx);

    EXPECT_EQ(app.browser.contentsCaption, "OutBox");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    EXPECT_EQ(Column(0), (std::vector<std::string>{" 1", " 2"}));
    EXPECT_EQ(app.browser.list.Rows()[0].sub,
              (std::vector<std::string>{"Twelve Area", "Bob", "Re: c", "19700102050000"}));
    EXPECT_EQ(app.browser.list.Rows()[1].sub[0], "");
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::Outbox);
    const auto key = WaitingOf(app.browser.list.Rows()[0]);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->zone, 2);
    EXPECT_EQ(key->net, 332);
    EXPECT_EQ(key->node, 7);
    EXPECT_EQ(key->point, 1);
    EXPECT_EQ(key->date, 104400);
    EXPECT_EQ(key->recordNumber, " 1");
    EXPECT_EQ(key->fileName, "00001.msg");
    EXPECT_EQ(WaitingOf(app.browser.list.Rows()[1])->fileName, "00002.msg");
}

TEST_F(Listings, NewFilesBecomeAnEscapedRtfDocument) {
    PacketSpec spec = Spec();
    // The text has braces and a backslash, which RTF reserves, an empty line, and a last line with
    // no line end.
    spec.newFiles = std::string("FILE1.ZIP  {beta} C:\\TOOLS\r\n\r\nlast");
    Unpack(spec);
    ListPacketAreas(app.ctx, kPacket);
    // Counted before the document is shown, to prove that there were rows for it to clear.
    const std::size_t rows = app.browser.list.Size();

    ShowNewFiles(app.ctx);

    EXPECT_EQ(app.browser.contentsCaption, "New File List");
    EXPECT_GT(rows, 0u);
    EXPECT_TRUE(app.browser.list.Empty());
    // Each reserved character gets a backslash before it, and each line is followed by " \par ".
    // The empty line therefore shows as two of these in a row, and "last" gets one as well.
    EXPECT_EQ(app.messagePane.rtf,
              "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f0\\fswiss Courier;}} "
              "{\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\f2\\fs19 "
              "FILE1.ZIP  \\{beta\\} C:\\\\TOOLS \\par  \\par last \\par ");
    EXPECT_TRUE(app.prompts.Messages().empty());
}

TEST_F(Listings, NewFilesNodeSavesThePersonalMarksAndKeepsNoRows) {
    Unpack(Spec());
    ListPacketAreas(app.ctx, kPacket);
    OpenNode(app.ctx, kPacket + ":Personal");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    app.browser.list.selected = 0;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Read);

    OpenNode(app.ctx, kPacket + ":Files");

    EXPECT_TRUE(app.browser.list.Empty());
    std::ifstream in(app.root / "Work" / "DEMO.Exp", std::ios::binary);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find('1'), std::string::npos);
}

TEST_F(Listings, MissingNewFilesIsReported) {
    Unpack(Spec());
    ShowNewFiles(app.ctx);
    ASSERT_EQ(app.prompts.shown.size(), 1u);
    EXPECT_EQ(app.prompts.shown[0].text, "Newfiles file not found!");
    EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");
    EXPECT_EQ(app.messagePane.rtf, "");
}

TEST_F(Listings, LargeAreaListsEveryMessageWithItsMark) {
    PacketSpec spec;
    BuilderArea big{"1", "BIG", "Big", 1, {}, std::nullopt, true};
    big.messages.assign(20000, Msg("From", "All", "Subject"));
    spec.areas = {big};
    Unpack(spec);
    Status("1=" + std::string(19999, '0') + "2\r\n");
    app.browser.tree.Add(kPacket, kPacket + ":1", "Big", NodeKind::Area);

    EXPECT_EQ(ListAreaMessages(app.ctx, kPacket + ":1"), 19999);

    ASSERT_EQ(app.browser.list.Size(), 20000u);
    EXPECT_EQ(app.browser.list.Rows().back().kind, RowKind::RepliedMessage);
    EXPECT_EQ(MessageOf(app.browser.list.Rows().back())->position, 20000);
    // The progress bar is redrawn once per tenth, not once per message.
    EXPECT_LE(app.events.processed, 12);
}

// The message rows of a listing hold where their headers lie and read their cells back; they
// show, sort and filter as rows holding their cells would. The area spans many reads of
// headers, the personal rows lie far apart in the file, and the fields run to their full
// widths, share long beginnings and carry bytes above 127.
TEST_F(Listings, ListedRowsShowSortAndFilterAsRowsHoldingTheirCells) {
    PacketSpec spec;
    BuilderArea area{"5", "FIVE", "Five Area", 1, {}, std::nullopt, true};
    const std::vector<std::string> names = {"Ann", std::string(36, 'W'), "Caf\xE9 Owner",
                                            "ann", "John Reader",        ""};
    for (int i = 0; i < 700; ++i) {
        BuilderMessage m =
            Msg(names[(i * 7) % names.size()],
                i % 50 == 0 ? "John Reader" : names[(i * 3) % names.size()],
                i % 3 == 0 ? "Re: the same long beginning " + std::to_string(i % 11)
                           : std::string(72 - i % 5, static_cast<char>('a' + i % 26)));
        m.date = i % 9 == 0 ? "no date here"
                            : std::to_string(1 + i % 28) + " Dec 26  1" + std::to_string(i % 10) +
                                  ":00:00";
        m.number = static_cast<unsigned>(1000 - i % 400);
        m.flags = static_cast<unsigned>(i % 4);
        area.messages.push_back(std::move(m));
    }
    spec.areas = {area};
    Unpack(spec);
    Status("5=" + std::string(350, '1') + "2\r\n");
    app.settings.SortingColumn = 0;
    app.browser.tree.Add(kPacket, kPacket + ":5", "Five Area", NodeKind::Area);
    app.browser.tree.Add(kPacket, kPacket + ":Personal", "Personal Messages", NodeKind::Personal);

    for (const std::string& node : {kPacket + ":5", kPacket + ":Personal"}) {
        if (node.ends_with(":5"))
            ListAreaMessages(app.ctx, node);
        else
            ListPersonalMessages(app.ctx, node);
        const ContentsList& listed = app.browser.list;
        ASSERT_EQ(listed.Size(), node.ends_with(":5") ? 700u : 14u) << node;
        ContentsList held;
        held.SetColumns(listed.Columns());
        for (const Row& row : listed.Rows()) held.AddNewRow(row);

        // Each row as its header has it.
        for (std::size_t i = 0; i < listed.Size(); ++i) {
            const Row row = listed.RowAt(i);
            const auto key = listed.MessageAt(i);
            const auto marked = listed.MarkedAt(i);
            ASSERT_TRUE(key && marked) << node << " " << i;
            if (node.ends_with(":5")) {
                const BuilderMessage& m = spec.areas[0].messages[i];
                EXPECT_EQ(row.sub, (std::vector<std::string>{m.from, m.to, m.subject,
                                                             SortableMessageDate(m.date)}))
                    << i;
                EXPECT_EQ(key->position, static_cast<long>(i + 1));
                EXPECT_EQ(key->date, m.date);
                EXPECT_EQ(key->attributes, m.flags);
            }
            EXPECT_EQ(marked->mark, key->mark);
            EXPECT_EQ(listed.CellAt(i, 0), row.text);
            EXPECT_EQ(listed.IsUnreadAt(i), IsUnread(row));
        }
        const Row first = listed.RowAt(0);
        EXPECT_EQ(first.text, "01000");
        EXPECT_EQ(first.Cell(node.ends_with(":5") ? 1 : 2), "Ann");

        for (std::size_t column = 0; column < listed.Columns().size(); ++column)
            for (const bool ascending : {true, false}) {
                ContentsList a = listed;
                ContentsList b = held;
                for (ContentsList* l : {&a, &b}) {
                    l->sortColumn = static_cast<int>(column);
                    l->sortAscending = ascending;
                    l->SortOnce();
                }
                for (std::size_t i = 0; i < a.Size(); ++i) {
                    const Row x = a.RowAt(i);
                    const Row y = b.RowAt(i);
                    ASSERT_EQ(x.key, y.key) << node << " column " << column << " row " << i;
                    EXPECT_EQ(x.text, y.text);
                    EXPECT_EQ(x.sub, y.sub);
                    EXPECT_EQ(x.kind, y.kind);
                    EXPECT_EQ(MessageOf(x)->textOffset, MessageOf(y)->textOffset);
                    EXPECT_EQ(MessageOf(x)->date, MessageOf(y)->date);
                    EXPECT_EQ(MessageOf(x)->attributes, MessageOf(y)->attributes);
                }
            }
        for (const char* text : {"re: the", "WWW", "2026121", "00999", "\xC9", "reader", "zq"})
            for (const RowView view : {RowView::All, RowView::Unread, RowView::Marked})
                EXPECT_EQ(FilterRows(listed, text, kDefaultCodePage, view),
                          FilterRows(held, text, kDefaultCodePage, view))
                    << node << " " << text;
    }

    // A mark set in place shows at once; the rows keep what they showed when the packet's
    // files leave Work.
    app.browser.list.SetMark(1, MarkCode::Forwarded);
    EXPECT_EQ(app.browser.list.RowAt(1).kind, RowKind::ForwardedMessage);
    const Row before = app.browser.list.RowAt(3);
    EmptyFolder(app.root / "Work");
    EXPECT_EQ(app.browser.list.RowAt(3).sub, before.sub);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// A door may index one area twice. The second entry still counts in the packet's sums, and
// its messages keep counting positions on from the first, in the personal listing as in the
// area's own, so their keys find their marks.
TEST_F(Listings, ASecondIndexEntryOfAnAreaCountsAndContinuesItsPositions) {
    // Area 7 again: one message, the header block that area 1234 uses (after 7 headers).
    Unpack(Spec(), PadField("7", 6) + WriteWord(1) + WriteWord(1) + WriteLong(7 * 186));
    Status("7=113\r\n");

    const PacketSums sums = ListPacketAreas(app.ctx, kPacket);
    EXPECT_EQ(sums.total, 2 + 5 + 1 + 1);
    EXPECT_EQ(sums.personal, 1 + 0 + 1 + 1);

    app.browser.tree.Add(kPacket, kPacket + ":Personal", "Personal Messages", NodeKind::Personal);
    ListPersonalMessages(app.ctx, kPacket + ":Personal");
    std::vector<long> sevens;
    for (const Row& r : app.browser.list.Rows()) {
        const auto key = MessageOf(r);
        ASSERT_TRUE(key.has_value());
        if (key->area != 7) continue;
        sevens.push_back(key->position);
        if (key->position == 3) {
            EXPECT_EQ(r.kind, RowKind::ForwardedMessage);
        }
    }
    EXPECT_EQ(sevens, (std::vector<long>{1, 3}));
}

// An index entry may claim more messages than the headers file holds; the area row counts
// what its listing can show.
TEST_F(Listings, AnAreaRowCountsTheHeadersItsListingCanShow) {
    struct Case {
        long offsetRecords;  // where the claimed block of area 3 starts
        long shown;          // what the area's listing shows, and so its row
    };
    // The file holds 8 headers. A block from record 6 has 2 left of the 60000 claimed, and one
    // from record 40 starts past the end and has none.
    for (const Case c : {Case{6, 2}, Case{40, 0}}) {
        Unpack(Spec(), PadField("3", 6) + WriteWord(60000) + WriteWord(0) +
                           WriteLong(c.offsetRecords * 186));
        const PacketSums sums = ListPacketAreas(app.ctx, kPacket);
        EXPECT_EQ(sums.total, 2 + 5 + 1 + c.shown);
        // Stays 0 when area 3 has no row, so a count of 0 and a missing row both satisfy the
        // second case.
        long rowTotal = 0;
        for (const Row& r : app.browser.list.Rows())
            if (r.key == "AREA:3") rowTotal = std::stol(r.sub.at(1));
        EXPECT_EQ(rowTotal, c.shown) << c.offsetRecords;
        app.browser.tree.Add(kPacket, kPacket + ":3", "Empty Area", NodeKind::Area);
        ListAreaMessages(app.ctx, kPacket + ":3");
        EXPECT_EQ(static_cast<long>(app.browser.list.Size()), c.shown);
    }
}

// A door splits an area of more than 65,535 messages over several index entries: the row
// counts all of them and marks past the first entry are read and kept.
TEST_F(Listings, AnAreaOfSeveralIndexEntriesCountsAndKeepsEveryMark) {
    PacketSpec spec;
    BuilderArea big{"1", "BIG", "Big", 1, {}, std::nullopt, true};
    big.messages.assign(65535, Msg("From", "All", "Subject"));
    BuilderArea rest{"2", "REST", "Rest", 1, {}, std::nullopt, true};
    rest.messages.assign(2, Msg("From", "All", "Subject"));
    spec.areas = {big, rest};
    Unpack(spec);
    // The door's index: the headers of both blocks are area 1's.
    WriteFile(app.root / "Work" / "DEMO.MIX", PadField("1", 6) + WriteWord(65535) + WriteWord(0) +
                                                  WriteLong(0) + PadField("1", 6) + WriteWord(2) +
                                                  WriteWord(0) + WriteLong(65535 * 186));
    Status("1=" + std::string(65536, '0') + "1\r\n");

    const PacketSums sums = ListPacketAreas(app.ctx, kPacket);
    EXPECT_EQ(sums.total, 65537);
    ASSERT_EQ(app.browser.list.Size(), 3u);
    EXPECT_EQ(app.browser.list.Rows()[2].sub,
              (std::vector<std::string>{"Big", "65537", "0", "65536"}));

    app.browser.tree.selectedKey = kPacket + ":1";
    EXPECT_EQ(ListAreaMessages(app.ctx, kPacket + ":1"), 65536);
    ASSERT_EQ(app.browser.list.Size(), 65537u);
    EXPECT_EQ(app.browser.list.Rows().back().kind, RowKind::ReadMessage);
    app.browser.list.selected = 65535;
    MarkSelectedMessage(app.ctx.browser, MarkCode::Replied);
    SaveMessageStatus(app.ctx);
    std::ifstream in(app.root / "Work" / "DEMO.Exp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "1=" + std::string(65535, '0') + "21\r\n");
}

}  // namespace
}  // namespace vm
