/*
 * Checks how the compose form is filled and what its controls allow. The fixture's constructor
 * describes a BBS, Install writes the INF copy and builds the tree, and SelectRow puts a single
 * row into the list; an Open function then fills a form from the selected node and that row. The
 * node decides what the row's cells mean, so the first cell is a sender in one listing and an area
 * title in another. Areas travel as single strings that carry number, title, tag and flags, and
 * selecting one sets the controls.
 */
#include "replies/compose.h"

#include <gtest/gtest.h>

#include "formats/codecs.h"
#include "model/keys.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TestApp;

// A BBS "DEMO" whose INF copy is in Data, the packet DEMO.MO1 open, and its tree.
struct ComposeTest : ::testing::Test {
    TestApp app;
    testing::PacketSpec spec;

    ComposeTest() {
        spec.login = "John Reader";
        spec.alias = "Johnny";
        // 0x20 enables OK, 0x10 opens the address box and 0x02 puts the alias in From instead of
        // the login name. NETMAIL comes first, so a form that finds no area of its own starts
        // there.
        AddArea("1", "NETMAIL", "Netmail", 0x20 | 0x10 | 0x04);
        AddArea("2", "CLUB", "2000 Club", 0x20);
        AddArea("3", "LOCAL", "Local chat", 0x20 | 0x02);
    }

    void AddArea(const std::string& number, const std::string& tag, const std::string& title,
                 unsigned flags) {
        testing::BuilderArea area;
        area.number = number;
        area.echoTag = tag;
        area.title = title;
        area.flags = flags;
        area.inIndex = false;
        spec.areas.push_back(area);
    }

    // Reads spec, so changes to it have to come first. Without this call there is no INF copy,
    // which LoadWithoutTheInfCopyTellsTheUser relies on.
    void Install() {
        const auto files = testing::BuildPacketFiles(spec);
        ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "DEMO.inf", files.inf));
        app.browser.openPacketMarker = "DEMO.MO1";
        auto& tree = app.browser.tree;
        tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
        tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
        tree.Add("DEMO", "DEMO.MO1", "DEMO.MO1", NodeKind::Packet);
        tree.Add("DEMO.MO1", "DEMO.MO1:Personal", "Personal Messages", NodeKind::Personal);
        tree.Add("DEMO.MO1", "DEMO.MO1:2", "2000 Club", NodeKind::Area);
        tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        tree.Add("DEMO", "DEMO:history", "Address Book", NodeKind::AddressBook);
    }

    void SelectRow(const std::string& node, std::string text, std::vector<std::string> sub,
                   RowKind kind, std::string key = "1", RowRef ref = {}) {
        app.browser.tree.selectedKey = node;
        app.browser.list.Clear();
        Row row{std::move(key), std::move(text), std::move(sub), kind, 0};
        row.ref = std::move(ref);
        app.browser.list.AddRow(std::move(row));
        app.browser.list.selected = 0;
    }

    std::string SelectedTitle(const ComposeForm& f) {
        return f.SelectedArea() ? AreaEntryTitle(*f.SelectedArea()) : "";
    }
};

TEST(AreaListEntry, IsBuiltAndCutApart) {
    InfAreaRecord area;
    area.areaNumber = PadField("12", 6);
    area.title = PadField("2000 Club", 50);
    area.echoTag = PadField("CLUB", 21);
    area.flags = 0x1A3;
    const std::string entry = AreaListEntry(area);
    // Number as four digits, two blanks, the trimmed title, 100 blanks, then the tag and the flags
    // behind their separators. The flags are decimal: 0x1A3 is 256 + 128 + 32 + 2 + 1 = 419.
    EXPECT_EQ(entry, "0012  2000 Club" + std::string(100, ' ') + "|CLUB^419");
    EXPECT_EQ(AreaEntryNumber(entry), 12);
    EXPECT_EQ(AreaEntryTitle(entry), "2000 Club");
    EXPECT_EQ(AreaEntryEchoTag(entry), "CLUB");
    EXPECT_EQ(AreaEntryFlags(entry), 419u);

    // A five-digit number and a title holding the separators still cut apart cleanly.
    area.areaNumber = PadField("12345", 6);
    // Cutting at the first bar would leave A as the title and spoil the tag. The bar and caret
    // that count are those after the run of blanks.
    area.title = PadField("A|B^C", 50);
    const std::string wide = AreaListEntry(area);
    EXPECT_EQ(AreaEntryNumber(wide), 12345);
    EXPECT_EQ(AreaEntryTitle(wide), "A|B^C");
    EXPECT_EQ(AreaEntryEchoTag(wide), "CLUB");
    EXPECT_EQ(AreaEntryFlags(wide), 419u);
}

TEST(ComposeForm, AreaFlagsSetTheControls) {
    struct Case {
        unsigned flags;
        bool pvt, pvtEnabled, ok, address, from;
        const char* fromText;
    };
    // Bit 128 ticks and locks the private box, 64 clears and locks it, and with both set 64 wins.
    // 32 enables OK, 16 the address box. With 4 and 2 together From can be edited and starts with
    // the alias. The bits of the last row move none of these controls.
    const Case cases[] = {
        {128, true, false, false, false, false, "login"},
        {64, false, false, false, false, false, "login"},
        {128 | 64, false, false, false, false, false, "login"},
        {32, false, true, true, false, false, "login"},
        {16, false, true, false, true, false, "login"},
        {4 | 2, false, true, false, false, true, "alias"},
        {256 | 1 | 8, false, true, false, false, false, "login"},
    };
    for (const Case& c : cases) {
        ComposeForm form;
        form.loginName = "login";
        form.aliasName = "alias";
        form.address.text = "2:332/7";
        // Text already in From is replaced by the area's choice of name, while the address
        // survives even when its box is greyed.
        form.from.text = "typed";
        form.areas = {"0001  A" + std::string(100, ' ') + "|A^" + std::to_string(c.flags)};
        form.SelectArea(0);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(form.isPrivate, c.pvt);
        EXPECT_EQ(form.privateEnabled, c.pvtEnabled);
        EXPECT_EQ(form.okEnabled, c.ok);
        EXPECT_EQ(form.address.enabled, c.address);
        EXPECT_EQ(form.address.text, "2:332/7");  // a greyed box keeps its text
        EXPECT_EQ(form.from.enabled, c.from);
        EXPECT_EQ(form.from.text, c.fromText);
        // A greyed "OK" says why, and the list marks the area.
        EXPECT_EQ(form.okReason.empty(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(form.okReason,
                      "The area A does not allow posting: the BBS lets you read it only.");
        }
        EXPECT_EQ(AreaEntryLabel(form.areas[0]), c.ok ? "0001  A" : "0001  A  (read only)");
    }
}

TEST_F(ComposeTest, LoadFillsNamesAreasAndSignatures) {
    Install();
    for (const char* name : {"work.sig", "Home.sig"})
        ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / name, "x\r\n"));
    app.settings.DefaultSignature = "work";
    ComposeForm form;
    ASSERT_TRUE(form.Load(app.ctx));
    EXPECT_EQ(form.bbsId, "DEMO");
    EXPECT_EQ(form.loginName, "John Reader");
    EXPECT_EQ(form.aliasName, "Johnny");
    ASSERT_EQ(form.areas.size(), 3u);
    EXPECT_EQ(AreaEntryTitle(form.areas[1]), "2000 Club");
    EXPECT_EQ(form.signatures, (std::vector<std::string>{"<none>", "Home", "work"}));
    EXPECT_EQ(form.Signature(), "work");
    EXPECT_EQ(form.areaSelected, 0);
    EXPECT_TRUE(form.address.enabled);
    EXPECT_EQ(form.from.text, "John Reader");
    EXPECT_EQ(app.browser.progressTenth, 10);

    // Only the very name is chosen, as the options dialog chooses it.
    for (const char* setting : {"gone", "Work"}) {
        // The name gone has no file, and Work differs from work in the case of one letter; both
        // fall back to no signature.
        app.settings.DefaultSignature = setting;
        ComposeForm other;
        ASSERT_TRUE(other.Load(app.ctx));
        EXPECT_EQ(other.Signature(), "<none>") << setting;
    }
}

TEST_F(ComposeTest, LoadWithoutTheInfCopyTellsTheUser) {
    // Set by hand because Install is not called. The failure has to give one message, return no
    // form and release the browser, or the main window would stay locked.
    app.browser.openPacketMarker = "DEMO.MO1";
    EXPECT_FALSE(OpenNewMessage(app.ctx));
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_FALSE(app.events.busy);
    EXPECT_TRUE(app.events.browserEnabled);
}

TEST(ComposeForm, AddressCheckOnLeavingTheBox) {
    // Leaving the box empty is allowed. Otherwise zone and node must be there and not be 0, while
    // the point may be left out. A refused text is cleared and reported with one message.
    const std::pair<const char*, bool> cases[] = {
        {"1:234/56", true},  {"1:234/56.7", true}, {"", true},       {"1:234", false},
        {"0:234/56", false}, {"1:234/0", false},   {"234/56", false}};
    for (const auto& [text, valid] : cases) {
        testing::FakePrompts prompts;
        ComposeForm form;
        form.address.text = text;
        form.AddressLostFocus(prompts);
        SCOPED_TRACE(text);
        EXPECT_EQ(form.address.text, valid ? text : "");
        EXPECT_EQ(prompts.Messages(),
                  valid ? std::vector<std::string>{}
                        : std::vector<std::string>{"Invalid Fidonet Address. The form is "
                                                   "zone:net/node[.point], e.g. 2:335/107."});
    }
}

TEST_F(ComposeTest, ReplyTakesSenderSubjectAndArea) {
    Install();
    app.browser.senderAddress = "2:332/7";
    // The prefix in small letters already counts, so no second one is added.
    for (const auto& [subject, expected] :
         {std::pair{"re: lunch", "re: lunch"}, std::pair{"Lunch", "Re: Lunch"}}) {
        SelectRow("DEMO.MO1:2", "00001", {"Alpha Beta", "John Reader", subject},
                  RowKind::ReadMessage);
        auto form = OpenReply(app.ctx);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->caption, "New Reply");
        EXPECT_EQ(form->to.text, "Alpha Beta");
        EXPECT_EQ(form->subject.text, expected);
        EXPECT_EQ(form->address.text, "2:332/7");
        // Area 2 is "2000 Club": its title's digits do not make it area 2000.
        EXPECT_EQ(SelectedTitle(*form), "2000 Club");
        // Area 2 lacks 0x10, so the box is greyed, yet the sender's address has been filled in.
        EXPECT_FALSE(form->address.enabled);
    }

    // A listing over many areas finds the area by the message, not by the cell it shows.
    MessageRef inArea3;
    inArea3.area = 3;
    inArea3.position = 1;
    // In this listing the area title comes first and moves the sender to the second cell, so To is
    // Gamma.
    SelectRow("DEMO.MO1:Personal", "00004", {"Local chat", "Gamma", "John Reader", "Hi"},
              RowKind::UnreadMessage, "1", inArea3);
    auto personal = OpenReply(app.ctx);
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->to.text, "Gamma");
    EXPECT_EQ(personal->subject.text, "Re: Hi");
    EXPECT_EQ(SelectedTitle(*personal), "Local chat");
    EXPECT_EQ(personal->from.text, "Johnny");  // the area's alias bit
}

TEST_F(ComposeTest, ForwardSubjectRules) {
    Install();
    SelectRow("DEMO:outbox", " 1", {"Local chat", "Delta", "Fwd: Lunch"}, RowKind::Outbox);
    auto fromOutbox = OpenForward(app.ctx);
    ASSERT_TRUE(fromOutbox);
    EXPECT_EQ(fromOutbox->caption, "Forward Message");
    EXPECT_EQ(fromOutbox->to.text, "Delta");
    EXPECT_EQ(fromOutbox->subject.text, "Fwd: Lunch");
    EXPECT_EQ(SelectedTitle(*fromOutbox), "Local chat");

    // The same subject gains a second Fwd: here, while from the OutBox it stayed as it was. To is
    // empty as well: a received message goes to someone new, a waiting one keeps its addressee.
    SelectRow("DEMO.MO1:2", "00001", {"Alpha", "John Reader", "Fwd: Lunch"}, RowKind::ReadMessage);
    auto fromArea = OpenForward(app.ctx);
    ASSERT_TRUE(fromArea);
    EXPECT_EQ(fromArea->to.text, "");
    EXPECT_EQ(fromArea->subject.text, "Fwd: Fwd: Lunch");
    EXPECT_EQ(SelectedTitle(*fromArea), "2000 Club");
}

// A waiting message forwarded from the OutBox keeps its own destination; the sender of the
// message shown last has nothing to do with it.
TEST_F(ComposeTest, ForwardFromTheOutboxTakesTheWaitingMessagesDestination) {
    Install();
    app.browser.senderAddress = "2:332/5";
    // Node 0 makes no usable address, so the box stays empty although zone, net and point are set;
    // it must not fall back on 2:332/5 either.
    for (long node : {0L, 56L}) {
        OutboxRef key;
        key.zone = 1;
        key.net = 234;
        key.node = node;
        key.point = 7;
        key.recordNumber = " 1";
        key.fileName = "00001.msg";
        SelectRow("DEMO:outbox", " 1", {"Local chat", "Delta", "Plans"}, RowKind::Outbox, "7", key);
        auto form = OpenForward(app.ctx);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->address.text, node == 0 ? "" : "1:234/56.7");
    }
    SelectRow("DEMO.MO1:2", "00001", {"Alpha", "John Reader", "Lunch"}, RowKind::ReadMessage);
    auto fromArea = OpenForward(app.ctx);
    ASSERT_TRUE(fromArea);
    EXPECT_EQ(fromArea->address.text, "2:332/5");
}

TEST_F(ComposeTest, NewMessageTakesDefaultDestinationAndSelection) {
    Install();
    // The padding blanks must go from the default destination, and the row key AREA:3 picks the
    // area.
    app.settings.DefDest = "All                 ";
    SelectRow("DEMO.MO1", "003", {"Local chat"}, RowKind::Area, "AREA:3");
    auto fromPacket = OpenNewMessage(app.ctx);
    ASSERT_TRUE(fromPacket);
    EXPECT_EQ(fromPacket->caption, "New Message");
    EXPECT_EQ(fromPacket->to.text, "All");
    EXPECT_EQ(SelectedTitle(*fromPacket), "Local chat");

    // The book entry overrides the default destination still set above. Its address loses its
    // padding, and as it names no area the first one is selected.
    SelectRow("DEMO:history", "Alpha Beta", {"1:234/56       ", "friend"}, RowKind::AddressBook);
    auto fromBook = OpenNewMessage(app.ctx);
    ASSERT_TRUE(fromBook);
    EXPECT_EQ(fromBook->to.text, "Alpha Beta");
    EXPECT_EQ(fromBook->address.text, "1:234/56");
    EXPECT_EQ(fromBook->areaSelected, 0);
}

TEST_F(ComposeTest, EditHeaderFillsFromTheWaitingMessage) {
    Install();
    testing::ReplySpec replies;
    // The record lies in Out as a waiting reply, tagged LOCAL and written under a name that is
    // neither login nor alias. That way the check on From can tell the record's name from the
    // area's.
    replies.replies.push_back({"Someone Else", "Delta", "Plans", "LOCAL", 0x20, 0, 0, 0, 0, 0, 0,
                               "00001.msg", "text\r\n"});
    testing::WriteReplyFiles(replies, app.folder.Out());

    for (long node : {0L, 56L}) {
        OutboxRef key;
        key.zone = 1;
        key.net = 234;
        key.node = node;
        key.recordNumber = " 1";
        key.fileName = "00001.msg";
        SelectRow("DEMO:outbox", " 1", {"Local chat", "Delta", "Plans"}, RowKind::Outbox, "7", key);
        auto form = OpenEditHeader(app.ctx);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->caption, "Edit Reply Header");
        EXPECT_EQ(form->to.text, "Delta");
        EXPECT_EQ(form->subject.text, "Plans");
        // Point 0 is written out here as .0; node 0 again means no address.
        EXPECT_EQ(form->address.text, node == 0 ? "" : "1:234/56.0");
        EXPECT_FALSE(form->signatureEnabled);
        EXPECT_EQ(SelectedTitle(*form), "Local chat");
        // LOCAL has the alias bit, so selecting the area alone would put Johnny here; the record's
        // name has to win over that.
        EXPECT_EQ(form->from.text, "Someone Else");  // the record's, not the area's name
    }
}

TEST_F(ComposeTest, EditHeaderRefusesARecordNamingNoMessageFile) {
    Install();
    OutboxRef key;
    key.recordNumber = " 1";
    // A path in the record would lead out of the Out folder to another file. No form opens, and
    // the user gets one message.
    key.fileName = "../Data/x";
    SelectRow("DEMO:outbox", " 1", {"Local chat", "Delta", "Plans"}, RowKind::Outbox, "7", key);
    EXPECT_FALSE(OpenEditHeader(app.ctx));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
}

}  // namespace
}  // namespace vm
