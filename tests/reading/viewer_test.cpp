/*
 * Shows list rows of several kinds through ShowListItem and checks what reaches the message pane,
 * the info pane and the browser. Most tests describe a packet, unpack it, list an area, select a
 * row and show it, in that order, since a later step works on what an earlier one left in the
 * shared application state. Rows for a BBS, an address book entry or a waiting reply are built by
 * hand instead. The viewExtended setting chooses between an RTF document and plain lines.
 */
#include "reading/viewer.h"

#include "formats/reply_records.h"
#include "navigation/search.h"
#include "reading/rtf_reader.h"
#include "reading_fixture.h"

namespace vm::testing {
namespace {

// One line of each kind the viewer tells apart: control line, plain text with braces, quote and
// tagline. The extended view drops the first, the text view keeps it.
const char* const kMessageText =
    "\x01MSGID: 1:234/56 789abcde\r\n"
    "Hello {world}\r\n"
    "> quoted\r\n"
    "... tagline\r\n";

// The start shared by the info documents of messages and replies. \fs016 means 16 half points,
// that is 8 points; the leading zero does not change the number.
const char* const kInfoHead =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f6\\fswiss MS Sans Serif ;} } "
    "{\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\fs016 ";

class ViewerTest : public ReadingTest {
  protected:
    // Rows 0, 1 and 2 of the listing are these messages in this order, and the tests select them
    // by that position. The area is added as 012 and listed as 12, so the leading zero must not
    // matter.
    void SetUp() override {
        auto& area = AddArea("012", "General Chat");
        area.messages.push_back(Message(kMessageText));
        area.messages.push_back(Message("Second\r\n", "23 Dec 26  11:00:00"));
        area.messages.push_back(Message(""));
        Unpack();
        ListArea("12");
    }
};

TEST_F(ViewerTest, ExtendedViewBuildsTheExactDocuments) {
    Select(0);
    ShowListItem(ctx);
    EXPECT_EQ(app.messagePane.rtf,
              "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f6\\ Courier New ;}} "
              "{\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\fs18 "
              "Hello \\{world\\} \\par  {\\i > quoted } \\par  {\\b ... tagline } \\par }");
    EXPECT_EQ(app.info.rtf,
              std::string(kInfoHead) +
                  "{\\b From:} \\par 1:234/56 \\par \\par {\\f0\\b Date/Time:} \\par "
                  "22 Dec 26  10:00:00 \\par \\par {\\f0\\b Area:} \\par General Chat }");
    EXPECT_EQ(app.browser.senderAddress, "1:234/56");
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::ReadMessage);
    EXPECT_TRUE(app.browser.itemShown);
    EXPECT_TRUE(app.messagePane.readOnly);
    EXPECT_TRUE(app.events.browserEnabled);
    EXPECT_FALSE(app.events.busy);
    EXPECT_EQ(app.browser.progress, 10);
    EXPECT_TRUE(app.browser.statusText.empty());
    EXPECT_TRUE(app.browser.Enabled(Command::Copy));
    EXPECT_TRUE(app.browser.Enabled(Command::Reply));  // the selected-row states came with the row
}

TEST_F(ViewerTest, TextViewShowsEveryLineAsWritten) {
    app.window.viewExtended = false;
    Select(0);
    ShowListItem(ctx);
    // The door's leading blank is not the writer's.
    EXPECT_EQ(app.messagePane.plain,
              "\x01MSGID: 1:234/56 789abcde\nHello {world}\n> quoted\n... tagline\n");
    EXPECT_TRUE(app.messagePane.rtf.empty());
    EXPECT_EQ(app.browser.senderAddress, "1:234/56");
    EXPECT_NE(app.info.rtf.find("{\\b From:} \\par 1:234/56 \\par "), std::string::npos);
}

TEST_F(ViewerTest, AnOffsetIsAPlainByteOffset) {
    app.window.viewExtended = false;
    Select(1);
    ShowListItem(ctx);
    EXPECT_EQ(app.messagePane.plain, "Second\n");
    EXPECT_NE(app.info.rtf.find("23 Dec 26  11:00:00"), std::string::npos);
}

TEST_F(ViewerTest, AnEmptyTextStillShowsDateAndAreaAndBecomesRead) {
    // The builder stores a leading blank; a length of 0 is a text of nothing at all.
    Row row = app.browser.list.RowAt(2);
    // Both the row and its key are copies. The zero length reaches the viewer only after the key
    // is put back into the row and the row into the list.
    auto key = *MessageOf(row);
    key.textLength = 0;
    row.ref = key;
    app.browser.list.SetRow(2, row);
    Select(2);
    ShowListItem(ctx);
    EXPECT_EQ(app.messagePane.rtf,
              "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f6\\ Courier New ;}} "
              "{\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\fs18 }");
    // Without a MSGID the sender's address is the origin its header gives.
    EXPECT_EQ(app.info.rtf, std::string(kInfoHead) +
                                "{\\b From:} \\par 2:332/7 \\par \\par "
                                "{\\f0\\b Date/Time:} \\par 22 Dec 26  10:00:00 \\par \\par "
                                "{\\f0\\b Area:} \\par General Chat }");
    EXPECT_EQ(app.browser.list.Rows()[2].kind, RowKind::ReadMessage);
}

TEST_F(ViewerTest, OtherMarksStayAsTheyAre) {
    for (RowKind kind :
         {RowKind::ReadMessage, RowKind::RepliedMessage, RowKind::ForwardedMessage}) {
        // Marks are set as a MarkCode but a row reports a RowKind, so each kind is turned into its
        // code. Showing a replied message must not lower it to merely read.
        app.browser.list.SetMark(1, kind == RowKind::ReadMessage      ? MarkCode::Read
                                    : kind == RowKind::RepliedMessage ? MarkCode::Replied
                                                                      : MarkCode::Forwarded);
        Select(1);
        ShowListItem(ctx);
        EXPECT_EQ(app.browser.list.Rows()[1].kind, kind);
    }
}

TEST_F(ViewerTest, ReadingPastTheEndShowsWhatWasRead) {
    Row row = app.browser.list.RowAt(1);
    auto key = *MessageOf(row);
    // The next text follows directly in the file, and its single blank becomes a second line. Only
    // the blank in front of the text shown is dropped, so this one stays.
    key.textLength = 100000;
    row.ref = key;
    app.browser.list.SetRow(1, row);
    app.window.viewExtended = false;
    Select(1);
    ShowListItem(ctx);
    // A length beyond the file stops at its end: the next text (a lone blank) is all there is.
    EXPECT_EQ(app.messagePane.plain, "Second\n \n");
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::ReadMessage);
    EXPECT_EQ(app.browser.progress, 10);
}

class MsgidTest : public ReadingTest {
  protected:
    // Clearing the areas first lets one test call this several times, with each call showing a
    // packet that holds just the given message.
    void Show(const std::string& text, bool extended) {
        spec.areas.clear();
        AddArea("1", "Netmail").messages.push_back(Message(text));
        Unpack();
        ListArea("1");
        app.window.viewExtended = extended;
        Select(0);
        ShowListItem(ctx);
    }
};

// Both views take the sender from the same control line: the first MSGID, never a line of
// text that names one.
TEST_F(MsgidTest, BothViewsTakeTheFirstMsgidControlLine) {
    // Three addresses compete. The first line lacks the \x01 byte and is mere text, and of the two
    // control lines the earlier wins, so 1:1/1 is the sender in both views.
    const std::string two =
        "See MSGID: 3:3/3 x\r\n\x01MSGID: 1:1/1 aaaa\r\n\x01MSGID: 2:2/2 bbbb\r\nBody\r\n";
    for (bool extended : {true, false}) {
        Show(two, extended);
        EXPECT_EQ(app.browser.senderAddress, "1:1/1");
    }
    // A gateway's Internet message id is no address to answer to: the header's origin is.
    Show("\x01MSGID: <1234@example.org> 5678\r\nBody\r\n", true);
    EXPECT_EQ(app.browser.senderAddress, "2:332/7");
}

// A netmail without a MSGID is answered at the origin of its header, with its FMPT point.
TEST_F(MsgidTest, WithoutAMsgidTheHeadersOriginIsTheAddress) {
    // The literal is split because F is a hex digit: written in one piece, \x01F would be read as
    // a single character and the control line would be lost.
    Show(
        "\x01"
        "FMPT 3\r\nBody\r\n",
        true);
    EXPECT_EQ(app.browser.senderAddress, "2:332/7.3");
    EXPECT_NE(app.info.rtf.find("2:332/7.3"), std::string::npos);
    Show("Body\r\n", false);
    EXPECT_EQ(app.browser.senderAddress, "2:332/7");
}

// The serial number after the address never becomes a point number.
TEST_F(MsgidTest, TheAddressKeepsItsPointAndDropsTheSerial) {
    for (bool extended : {true, false}) {
        Show("\x01MSGID: 1:234/56.7 789abcde\r\nBody\r\n", extended);
        EXPECT_EQ(app.browser.senderAddress, "1:234/56.7");
        // Shown right after the message with point 7: the address has to come out without .7 and
        // without a point taken from 789abcde.
        Show("\x01MSGID: 1:234/56 789abcde\r\nBody\r\n", extended);
        EXPECT_EQ(app.browser.senderAddress, "1:234/56");
    }
}

// The domain names the network in Info; a reply goes to the address without it.
TEST_F(MsgidTest, TheDomainShowsInInfoAndStaysOutOfTheReplyAddress) {
    for (bool extended : {true, false}) {
        Show("\x01MSGID: 1:2/3.4@fidonet 12ab\r\nBody\r\n", extended);
        EXPECT_EQ(app.browser.senderAddress, "1:2/3.4");
        EXPECT_NE(app.info.rtf.find("{\\b From:} \\par 1:2/3.4@fidonet \\par "), std::string::npos);
    }
}

TEST_F(MsgidTest, APlainLineOfTheMessageIsShownWithItsBracesAndBackslashes) {
    // Unescaped, \path would be read as a control word and the braces as a group. The blank before
    // the line end comes from the one the RTF builder puts before \par, so the text view does not
    // have it.
    Show("C:\\path {x}\r\n", true);
    const auto doc = ParseRtf(app.messagePane.rtf);
    EXPECT_EQ(doc.PlainText(), "C:\\path {x} \n");
    Show("C:\\path {x}\r\n", false);
    EXPECT_EQ(app.messagePane.plain, "C:\\path {x}\n");
}

TEST_F(ReadingTest, PersonalMessagesTakeTheTitleFromTheInfCopy) {
    AddArea("3", "Third Area").messages.push_back(Message("a\r\n"));
    AddArea("7", "Seventh Area").messages.push_back(Message("b\r\n"));
    Unpack();
    ListArea("");
    Select(1);
    ShowListItem(ctx);
    EXPECT_NE(app.info.rtf.find("{\\f0\\b Area:} \\par Seventh Area }"), std::string::npos);
}

TEST_F(ReadingTest, ASearchHitShowsItsOwnAreaTitle) {
    AddArea("3", "Third Area").messages.push_back(Message("a\r\n"));
    AddArea("7", "Seventh Area").messages.push_back(Message("b\r\n"));
    Unpack();
    ListArea("");
    const std::string results = SearchResultsNodeKey(packet);
    // No search runs here. The rows stay those of the listing and only the selected node changes,
    // so the titles are checked under a search results node.
    app.browser.tree.Add(packet, results, "Search Results", NodeKind::SearchResults);
    app.browser.tree.selectedKey = results;
    for (const auto& [row, title] : {std::pair{0, "Third Area"}, std::pair{1, "Seventh Area"}}) {
        Select(row);
        ShowListItem(ctx);
        EXPECT_NE(app.info.rtf.find(std::string("{\\f0\\b Area:} \\par ") + title + " }"),
                  std::string::npos)
            << title;
    }
}

TEST_F(ReadingTest, ABbsRowShowsTheEscapedNamesOfItsInfCopy) {
    spec.sysop = "Sam {Sysop} \\";
    spec.login = "John Reader";
    spec.alias = "J\xe9r\xf4me";
    Unpack();
    Row row;
    row.key = "bbs";
    row.text = spec.bbsName;
    row.sub = {"2:332/100", "DEMO"};
    row.kind = RowKind::Bbs;
    app.browser.list.Clear();
    app.browser.list.AddRow(row);
    app.browser.tree.selectedKey = "MyComputer";
    // A marker text: showing a BBS row fills the info pane and must leave the message pane as it
    // was.
    app.messagePane.plain = "untouched";
    Select(0);
    ShowListItem(ctx);
    EXPECT_EQ(app.info.rtf,
              "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f6\\fswiss MS Sans Serif ;} }"
              "{\\colortbl\\red0\\green0\\blue0;}\\deflang1040\\pard\\plain0\\fs016"
              "{\\b Sysop:  } \\par Sam \\{Sysop\\} \\\\ \\par{\\b Your Name:} John Reader \\par "
              "{\\b Your Alias:} J\\'e9r\\'f4me }");
    EXPECT_EQ(app.messagePane.plain, "untouched");
    const auto doc = ParseRtf(app.info.rtf);
    ASSERT_GE(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[1].Text(), "Sam {Sysop} \\ ");
}

TEST_F(ReadingTest, AnAddressBookRowShowsItsComments) {
    Row row;
    row.key = "entry";
    row.text = "Ann Writer";
    row.sub = {"2:332/7", "Met at the meeting"};
    row.kind = RowKind::AddressBook;
    app.browser.list.AddRow(row);
    Select(0);
    ShowListItem(ctx);
    EXPECT_EQ(app.messagePane.plain, "Met at the meeting");
}

class ReplyViewTest : public ReadingTest {
  protected:
    // Writes the message file first and then builds its outbox row by hand, because ShowListItem
    // reads the file named in the row's key. A second call overwrites the same 00001.msg.
    void ShowReply(const std::string& text, long net, bool extended) {
        const fs::path out = app.folder.Out();
        WriteBytes(out / "00001.msg", text);
        OutboxRef key;
        key.zone = 2;
        key.net = net;
        key.node = 7;
        key.point = 1;
        app.clock.zoneOffset = 7200;               // the user is two hours ahead of UTC
        // One hour past midnight local time on day 20000, less the two hours of offset, is 23:00
        // UTC on day 19999. A viewer that forgot the offset would show the wrong hour and the
        // wrong day.
        key.date = 86400LL * 20000 + 3600 - 7200;  // UTC
        key.recordNumber = " 1";
        key.fileName = "00001.msg";
        Row row;
        row.key = "0.5";
        row.ref = key;
        row.text = " 1";
        row.sub = {PadField("General Chat", 50), "Ann Writer", "Re: Hello"};
        row.kind = RowKind::Outbox;
        app.browser.list.Clear();
        app.browser.list.AddRow(row);
        app.browser.tree.Add("MyComputer", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        app.browser.tree.selectedKey = "DEMO:outbox";
        app.window.viewExtended = extended;
        Select(0);
        ShowListItem(ctx);
    }
    void SetUp() override {
        app.browser.tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
    }
};

TEST_F(ReplyViewTest, ShowsTheReplyAndItsDestinationThenEditsIt) {
    // The mark of this quote stands at position 5, within the reply limit of 6. With its six
    // leading characters the line is 176 long and is cut into 80, 80 and 16.
    const std::string quote(170, 'q');
    ShowReply("Hi {you}\r\n ann> " + quote + "\r\n\x01PID: x\r\n... Tag\r\n", 332, true);
    const std::string q = " ann> " + quote;
    EXPECT_EQ(app.messagePane.rtf,
              "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f6\\ Courier New ;}}"
              "{\\colortbl\\red0\\green0\\blue0;}\\deflang1040\\pard\\plain\\fs18 "
              "Hi \\{you\\}\\par \\ {\\i " +
                  q.substr(0, 80) + "} \\par \\ {\\i " + q.substr(80, 80) + "} \\par \\ {\\i " +
                  q.substr(160) + "} \\par \\ {\\b ... Tag} \\par }");
    EXPECT_EQ(app.info.rtf,
              std::string(kInfoHead) +
                  "{\\b Dest. Addr.:} \\par 2:332/7.1 \\par \\par {\\b Date/Time:} \\par " +
                  app.clock.GeneralDateTime(86400LL * 20000 + 3600) +
                  " \\par \\par {\\b Area:} \\par General Chat }");
    EXPECT_EQ(app.browser.shownReplyFile, "00001.msg");
    EXPECT_TRUE(app.browser.State(Command::EditBody).checked);
    EXPECT_FALSE(app.messagePane.readOnly);
}

TEST_F(ReplyViewTest, NetZeroLeavesTheAddressOutAndTextViewShowsControlLines) {
    // The label stays and its value is empty; net 0 counts as no address even though zone, node
    // and point are set.
    ShowReply("Hi\r\n\x01PID: x\r\n", 0, false);
    EXPECT_EQ(app.messagePane.plain, "Hi\n\x01PID: x\n");
    EXPECT_NE(app.info.rtf.find("{\\b Dest. Addr.:} \\par  \\par \\par {\\b Date/Time:}"),
              std::string::npos);
}

TEST_F(ReplyViewTest, AnUnsavedReplyIsOfferedForSavingBeforeTheNextRow) {
    ShowReply("Old\r\n", 332, false);
    app.messagePane.plain = "New text";
    app.browser.replyModified = true;
    app.prompts.answers = {Answer::Yes};
    // This call puts Other into the file, then ShowListItem asks, saves New text over it and reads
    // the file again. Reading before saving would show Other, so the last check proves the order.
    ShowReply("Other\r\n", 332, false);
    ASSERT_EQ(app.prompts.Questions().size(), 1u);
    EXPECT_EQ(app.prompts.Questions()[0], "Reply modified. Do you want save it?");
    EXPECT_FALSE(app.browser.replyModified);
    // Saved before the row was read again.
    EXPECT_EQ(app.messagePane.plain, "New text\n");
}

}  // namespace
}  // namespace vm::testing
