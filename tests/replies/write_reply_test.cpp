/*
 * Checks how an answer, forward or new message becomes files in the Out folder. The first tests
 * call the text helpers directly: initials, header templates, quoting, forwarding, signatures and
 * control lines. The WriteTest cases then run the whole path: an Open... command fills a form from
 * the selected message, the test changes some of its fields, and ComposeOk writes a numbered .msg
 * text and a record in DEMO.upl. Results are read back from disk and from the shared app state, so
 * the packet, the selected row and the prompts must be set up before a form is opened.
 */
#include "replies/write_reply.h"

#include <gtest/gtest.h>

#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "formats/status_file.h"
#include "model/keys.h"
#include "reading/code_page_choice.h"
#include "reading/outbox_editing.h"
#include "session/refresh.h"
#include "session/session.h"
#include "store/files.h"
#include "support/compose_ok.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TestApp;

const std::string kCrLf = "\r\n";

// Ends each line with CR LF, the last one too, because message texts are compared byte for byte.
// An empty string in the list therefore stands for one blank line, not for nothing.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + kCrLf;
    return out;
}

TEST(QuoteInitials, FirstLetterAndEveryLetterAfterABlank) {
    EXPECT_EQ(QuoteInitials("Alpha Beta"), "AB");
    EXPECT_EQ(QuoteInitials("Alpha Beta Gamma"), "ABG");
    EXPECT_EQ(QuoteInitials(""), "");
}

TEST(ExpandReplyHeader, ExpandsTokensAndKeepsEveryLiteral) {
    // The fields are positional: the first name fills {To}, the second {From}. The time is printed
    // as it stands, with no zone offset applied.
    const ReplyHeaderFields f{"Alpha Beta", "Gamma Delta", "Lunch",
                              891007509};  // 1998-03-27 14:05:09
    EXPECT_EQ(ExpandReplyHeader("At {D/T} {From} wrote to {To}:", f),
              "At 14:05:09 03-27-1998 Gamma Delta wrote to Alpha Beta:" + kCrLf);
    // An empty pair of braces is a line break. The text ends with one line end of its own, so no
    // {} is needed at the end of a template.
    EXPECT_EQ(ExpandReplyHeader("Hello {To},{}{D/T}", f),
              "Hello Alpha Beta," + kCrLf + "14:05:09 03-27-1998" + kCrLf);
    // A leading token, an unknown token and an unclosed brace lose no text.
    EXPECT_EQ(ExpandReplyHeader("{To} on {Subj}", f), "Alpha Beta on Lunch" + kCrLf);
    // An unknown token keeps its braces and expansion goes on behind it, so {To} is still
    // replaced.
    EXPECT_EQ(ExpandReplyHeader("Hi {Name} and {To}", f), "Hi {Name} and Alpha Beta" + kCrLf);
    EXPECT_EQ(ExpandReplyHeader("{From} says {oops", f), "Gamma Delta says {oops" + kCrLf);
}

TEST(QuoteAnsweredText, WrapsUnquotedLinesAndRequotesQuotedOnes) {
    // A line without blanks can only be cut hard: 150 letters give 70, 70 and 10. The "AB>" prefix
    // is not counted in the 70.
    const std::string letters(150, 'x');
    EXPECT_EQ(QuoteAnsweredText({letters}, "AB"),
              Lines({"AB>" + letters.substr(0, 70), "AB>" + letters.substr(70, 70),
                     "AB>" + letters.substr(140)}));
    // A line already quoted is not wrapped, even at 100 letters. It keeps the first writer's
    // initials and gains one ">" after the existing one, while an empty line becomes the bare
    // prefix.
    const std::string quoted = "AR> " + std::string(100, 'q');
    EXPECT_EQ(QuoteAnsweredText({quoted, ""}, "AB"),
              Lines({"AR>> " + std::string(100, 'q'), "AB>"}));
}

TEST(QuoteAnsweredText, CarriedWordsJoinTheNextLineWithOneBlank) {
    // The line is 60 + 1 + 4 + 1 + 6 = 72 columns, two over the limit, so it breaks at the last
    // blank, after column 66. That blank stays at the end of the first line, and "cccccc" is
    // carried over to stand before "dd ee".
    const std::string first = std::string(60, 'a') + " bbbb cccccc";  // breaks after "bbbb "
    EXPECT_EQ(QuoteAnsweredText({first, "dd ee"}, "X"),
              Lines({"X>" + std::string(60, 'a') + " bbbb ", "X>cccccc dd ee"}));
}

TEST(QuoteAnsweredText, EmptyAndQuotedLinesEndTheParagraph) {
    // The same 72-column line leaves "cccccc" to be carried. An empty line or a quoted one must
    // first put the carried word out on a line of its own. Otherwise it would run into another
    // paragraph or into someone else's quoted words.
    const std::string first = std::string(60, 'a') + " bbbb cccccc";
    const std::string broken = "X>" + std::string(60, 'a') + " bbbb ";
    EXPECT_EQ(QuoteAnsweredText({first, "", "next"}, "X"),
              Lines({broken, "X>cccccc", "X>", "X>next"}));
    EXPECT_EQ(QuoteAnsweredText({first, "Q> quoted"}, "X"),
              Lines({broken, "X>cccccc", "Q>> quoted"}));
}

// On a UTF-8 BBS a letter of two bytes is one column, and no line ends inside a letter.
TEST(QuoteAnsweredText, Utf8LettersCountOnceAndStayWhole) {
    auto repeat = [](const std::string& letter, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += letter;
        return s;
    };
    // Both letters take two bytes in UTF-8, so 70 columns of them are 140 bytes, and a limit
    // counted in bytes would cut after 35 letters.
    const std::string e = "\xc3\xa9", zhe = "\xd0\x96";
    EXPECT_EQ(QuoteAnsweredText({repeat(e, 100)}, "AB", true),
              Lines({"AB>" + repeat(e, 70), "AB>" + repeat(e, 30)}));
    // 65 letters, a blank and 10 more make 76 columns, so the break falls after the blank at
    // column 66, just as it does for one-byte text.
    EXPECT_EQ(QuoteAnsweredText({repeat(e, 65) + " " + repeat(zhe, 10)}, "AB", true),
              Lines({"AB>" + repeat(e, 65) + " ", "AB>" + repeat(zhe, 10)}));
    // The single-byte "x" shifts the letters to odd byte offsets, so a cut after 80 bytes would
    // split one. Counted in columns, the 200 letters give rows of 80, 80 and 40.
    EXPECT_EQ(CopyForwardedText({"x" + repeat(zhe, 199)}, true),
              Lines({"x" + repeat(zhe, 79), repeat(zhe, 80), repeat(zhe, 40)}));
}

TEST(CopyForwardedText, CutsLongLinesAt80AndRequotes) {
    // Forwarded text gets no initials and is cut at 80 columns instead of 70, so 200 letters give
    // 80, 80 and 40. Only lines that are already quotes gain a ">", and an empty line stays empty.
    const std::string line(200, 'f');
    EXPECT_EQ(CopyForwardedText({line, "AB> hi", ""}),
              Lines({line.substr(0, 80), line.substr(80, 80), line.substr(160), "AB>> hi", ""}));
}

TEST(AppendSignature, WritesTheNonEmptyLinesOfTheChosenSignature) {
    TestApp app;
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "Work.sig", "John\r\n\r\nBBS\r\n"));
    std::string out = "body" + kCrLf;
    // Choosing no signature counts as success and leaves the text untouched. False is kept for a
    // signature that was chosen but cannot be found, as with "missing" below.
    EXPECT_TRUE(AppendSignature(app.folder, "<none>", out, "CP437"));
    EXPECT_EQ(out, "body" + kCrLf);
    // "work" finds Work.sig whatever the case of its letters, and the blank line between "John"
    // and "BBS" is dropped.
    EXPECT_TRUE(AppendSignature(app.folder, "work", out, "CP437"));
    EXPECT_EQ(out, Lines({"body", "John", "BBS"}));
    EXPECT_FALSE(AppendSignature(app.folder, "missing", out, "CP437"));
}

// A signature serves every BBS: kept in UTF-8 (an older one in CP437 read as such), it goes
// into a message in that BBS's page, and a letter the page lacks is named.
TEST(AppendSignature, TheSignatureIsWrittenInTheBbsPage) {
    TestApp app;
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "J\xc3\xb6rg.sig",
                                    "J\xc3\xb6rg M\xc3\xbcller \xe2\x82\xac\r\n"));
    // A lone 0x94 is not valid UTF-8, which is how this file can be told from a newer one. In
    // CP437 it is the same letter that LATIN-1 writes as 0xF6.
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "Old.sig", "J\x94rg\r\n"));  // CP437
    std::string out, unwritable;
    EXPECT_TRUE(AppendSignature(app.folder, "J\xc3\xb6rg", out, "LATIN-1", &unwritable));
    EXPECT_TRUE(AppendSignature(app.folder, "Old", out, "LATIN-1", &unwritable));
    // The euro sign has no place in LATIN-1, so it is written as "?" and handed back in UTF-8
    // through the last argument. The second call adds nothing to it, as all its letters can be
    // written.
    EXPECT_EQ(out, Lines({"J\xf6rg M\xfcller ?", "J\xf6rg"}));
    EXPECT_EQ(unwritable, "\xe2\x82\xac");
}

// A BBS with a netmail area and an echo area, its packet open in Work and the area listing of
// the echo area on screen with one message selected.
TEST(CopiedLines, LeavesKludgesAndSeenByOutAndNeutralisesTearAndOrigin) {
    // An empty optional means the line must be left out. Tear and origin lines are kept but
    // altered by one character, since mail software would otherwise take them for the new
    // message's own. The near misses, dashes inside a line and "Seen-by" in small letters without
    // a colon, must pass unchanged.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\x01MSGID: 1:2/3 abcd", std::nullopt},
        {"\x01PATH: 2/3", std::nullopt},
        {"SEEN-BY: 5020/1 2 3", std::nullopt},
        {"---", "-+-"},
        {"--- GoldED+ 1.1.5", "-+- GoldED+ 1.1.5"},
        {" * Origin: Somewhere (2:5020/1)", " + Origin: Somewhere (2:5020/1)"},
        {"Plain text -- with dashes", "Plain text -- with dashes"},
        {"Seen-by me, not a kludge", "Seen-by me, not a kludge"},
        {"", ""},
    };
    // Lines are passed one at a time, so an empty result means the line was dropped, while one
    // empty string means a blank line was kept.
    for (const auto& [line, copied] : cases) {
        const auto out = CopiedLines({line});
        SCOPED_TRACE(line);
        if (copied) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0], *copied);
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

// Holds a packet of BBS DEMO with netmail area 1, which has no messages, and echo area 2 with
// message 417. The constructor leaves that message selected, so a test can open a form at once.
// The clock and its zone offset are fixed, which lets dates be compared exactly.
struct WriteTest : ::testing::Test {
    TestApp app;
    testing::PacketSpec spec;

    WriteTest() {
        spec.login = "John Reader";
        spec.alias = "Johnny";
        testing::BuilderArea net;
        net.number = "1";
        net.echoTag = "NETMAIL";
        net.title = "Netmail";
        // These flags, 0x30 or 48, are expected again in the two area flag bytes of the upload
        // record.
        net.flags = 0x20 | 0x10;
        net.inIndex = false;
        testing::BuilderArea echo;
        echo.number = "2";
        echo.echoTag = "CHAT";
        echo.title = "Chat";
        echo.flags = 0x20 | 0x08;
        testing::BuilderMessage m;
        m.from = "Alpha Beta";
        m.to = "John Reader";
        m.subject = "Lunch";
        // Each line tests a different path in a reply: the MSGID goes into the record as a REPLY
        // line, the plain line is quoted with new initials, and the line already quoted gains one
        // more ">".
        m.text = "\x01MSGID: 2:332/7 1A2B3C4D\r\nHello there\r\nAB> older words\r\n";
        m.number = 417;
        echo.messages = {m};
        spec.areas = {net, echo};
        // The list has no row yet, so this call only writes the files. SelectMessage writes them
        // again once its row exists and can take the text length.
        WritePacket();

        SelectMessage();
        // The clock gives local time, so a record written now must hold 891007509 - 7200 =
        // 891000309.
        app.clock.now = 891007509;    // 1998-03-27 14:05:09 local
        app.clock.zoneOffset = 7200;  // two hours ahead of UTC
    }

    // The echo area's listing on screen with its message selected.
    void SelectMessage() {
        app.browser.openPacketMarker = "DEMO.MO1";
        auto& tree = app.browser.tree;
        // Tree and list are rebuilt from nothing because tests call this again after ComposeOk,
        // which has turned the browser to the OutBox and replaced the listing.
        tree.Clear();
        app.browser.list.Clear();
        tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
        tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
        tree.Add("DEMO", "DEMO.MO1", "DEMO.MO1", NodeKind::Packet);
        tree.Add("DEMO.MO1", "DEMO.MO1:2", "Chat", NodeKind::Area);
        tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        tree.selectedKey = "DEMO.MO1:2";
        MessageRef key;
        key.area = 2;
        key.position = 1;
        key.date = "x";
        Row row{"9", "00001", {"Alpha Beta", "John Reader", "Lunch"}, RowKind::ReadMessage, 4};
        row.ref = key;
        app.browser.list.AddRow(row);
        // Must come after AddRow, since WritePacket stores the length of the message text in row 0
        // and returns early while the list is empty.
        WritePacket();
        app.browser.list.selected = 0;
        app.browser.contentsCaption = "Message listing for 'Chat'";
        app.browser.list.kind = ListingKind::AreaMessages;
    }

    // The packet written into Work, its only text under the selected row.
    void WritePacket() {
        testing::WritePacketFiles(spec, app.folder.Work());
        // Built a second time for two parts the folder writer does not hand back: the .inf
        // contents, also needed in Data, and the size of the text file.
        const auto files = testing::BuildPacketFiles(spec);
        EXPECT_TRUE(WriteFileAtomically(app.folder.Data() / "DEMO.inf", files.inf));
        if (app.browser.list.Empty()) return;
        Row row = app.browser.list.Rows()[0];
        auto key = *MessageOf(row);
        // The packet holds a single message, so its text length is the size of the whole .dat
        // file. A second message in the spec would make this value wrong.
        key.textLength = static_cast<long>(files.dat.size());
        row.ref = key;
        app.browser.list.SetRow(0, row);
    }
    // Index 1 is the echo area. The packet has to be written again so that the row's text length
    // follows the new text.
    void SetText(const std::string& text) {
        spec.areas[1].messages[0].text = text;
        WritePacket();
    }

    std::vector<UplRecord> Records() {
        return ReadUplRecords(ReadWholeFile(app.folder.Out() / "DEMO.upl").value_or(""));
    }
    // A missing file gives a visible marker, so a comparison fails with a clear message and the
    // file cannot be mistaken for an empty one.
    std::string Message(const std::string& name) {
        return ReadWholeFile(app.folder.Out() / name).value_or("<missing>");
    }
};

TEST_F(WriteTest, PrivateNetmailReplyWritesRecordBodyAndMark) {
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    // The answered message is in echo area 2, but the reply is sent to the netmail area, where the
    // address and the private mark take effect.
    ASSERT_TRUE(form->SelectAreaNumber(1));
    form->address.text = "1:234/56.7";
    form->isPrivate = true;
    ASSERT_TRUE(ComposeOk(app.ctx, *form));

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const UplRecord& r = records[0];
    EXPECT_EQ(r.messageAttributes, 2u | 16u | 32u);  // private, netmail, a reply
    EXPECT_EQ(r.replyTo, 417);                       // the answered message's number
    EXPECT_EQ(FieldText(r.netmailDestination), "REPLY: 2:332/7 1A2B3C4D");
    EXPECT_EQ(r.destZone, 1u);
    EXPECT_EQ(r.destNet, 234u);
    EXPECT_EQ(r.destNode, 56u);
    EXPECT_EQ(r.destPoint, 7u);
    EXPECT_EQ(FieldText(r.to), "Alpha Beta");
    EXPECT_EQ(FieldText(r.subject), "Re: Lunch");
    EXPECT_EQ(FieldText(r.fileName), "00001.msg");
    EXPECT_EQ(FieldText(r.echoTag), "NETMAIL");
    EXPECT_EQ(r.date, 891007509 - 7200);  // seconds since 1970 UTC
    const auto header = ParseUplHeader(*ReadWholeFile(app.folder.Out() / "DEMO.upl"));
    EXPECT_EQ(FieldText(header.loginName), "John Reader");

    // The MSGID line is absent from the quote, as it travels in the record. The literal is split
    // after \x01 because the "C" of CHRS would be read as another hex digit.
    EXPECT_EQ(Message("00001.msg"),
              Lines({"\x01"
                     "CHRS: CP437 2",
                     "At 14:05:09 03-27-1998 John Reader wrote to Alpha Beta:", "AB>Hello there",
                     "AB>> older words"}));
    EXPECT_FALSE(ExistsNoCase(app.folder.Out(), "T00001.msg"));

    // The mark belongs to area 2, where the answered message stands, although the reply itself
    // went into area 1.
    const auto marks = FindAreaMarks(*ReadWholeFile(app.folder.Work() / "DEMO.Exp"), 2);
    EXPECT_EQ(marks, "2");
    // The browser has turned to the OutBox, showing the new message open for editing.
    EXPECT_EQ(app.browser.tree.selectedKey, "DEMO:outbox");
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.selected, 0);
    EXPECT_EQ(app.browser.shownReplyFile, "00001.msg");
    EXPECT_TRUE(EditMode(app.ctx.browser));
    EXPECT_FALSE(app.browser.replyModified);
}

// The record file as a door reads it, byte by byte, independent of the program's own reader.
TEST_F(WriteTest, TheRecordFileHasTheUploadLayoutByteForByte) {
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SelectAreaNumber(1));
    form->address.text = "2:332/100.5";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    const std::string f = ReadWholeFile(app.folder.Out() / "DEMO.upl").value_or("");
    // One 256-byte header and one 320-byte record. The check must stop the test on failure,
    // because substr throws when its start lies beyond the end of the text.
    ASSERT_EQ(f.size(), 256u + 320u);
    auto bytes = [&](std::size_t at, std::size_t n) { return f.substr(at, n); };
    // Compares the padding as well: the value must be followed by NULs up to the field's full
    // width. The value must not be longer than the width, or the subtraction would wrap round.
    auto text = [&](std::size_t at, std::size_t width, const std::string& value) {
        return bytes(at, width) == value + std::string(width - value.size(), '\0');
    };
    EXPECT_EQ(bytes(0, 30), std::string(30, '\0'));
    // The length is passed because the literal starts with a NUL, where a plain conversion to
    // string would stop.
    EXPECT_EQ(bytes(30, 2), std::string("\0\x5b", 2));  // 0.91
    EXPECT_TRUE(text(32, 80, "Velmorinth 0.91"));
    // Numbers are stored low byte first: 00 01 is 0x0100 = 256 and 40 01 is 0x0140 = 320.
    EXPECT_EQ(bytes(112, 4), std::string("\0\x01\x40\x01", 4));  // 256, 320
    EXPECT_TRUE(text(116, 44, "John Reader"));
    EXPECT_TRUE(text(160, 44, "Johnny"));
    EXPECT_TRUE(text(204, 16, "Velmorinth"));
    EXPECT_EQ(bytes(220, 36), std::string(36, '\0'));

    const std::size_t r = 256;
    EXPECT_TRUE(text(r + 0, 36, "John Reader"));
    EXPECT_TRUE(text(r + 36, 36, "Alpha Beta"));
    EXPECT_TRUE(text(r + 72, 72, "Re: Lunch"));
    // zone 2, net 332, node 100, point 5, attributes 16 (netmail) + 32 (a reply), netmail
    // attributes 0
    EXPECT_EQ(bytes(r + 144, 12), std::string("\x02\0\x4c\x01\x64\0\x05\0\x30\0\0\0", 12));
    // Split by shifts and not with the program's own writer, so an error in that writer's byte
    // order would show here.
    const std::uint32_t date = 891007509 - 7200;
    EXPECT_EQ(bytes(r + 156, 4),
              std::string({static_cast<char>(date & 0xFF), static_cast<char>((date >> 8) & 0xFF),
                           static_cast<char>((date >> 16) & 0xFF), static_cast<char>(date >> 24)}));
    // 417 is 0x01A1, stored as A1 01 00 00.
    EXPECT_EQ(bytes(r + 160, 4), std::string("\xa1\x01\0\0", 4));  // reply to 417
    EXPECT_TRUE(text(r + 164, 13, "00001.msg"));
    EXPECT_TRUE(text(r + 177, 21, "NETMAIL"));
    EXPECT_EQ(bytes(r + 198, 2), std::string("\x30\0", 2));  // the area's flags, 48
    EXPECT_EQ(bytes(r + 200, 20), std::string(20, '\0'));    // attached file, user area, type
    EXPECT_TRUE(text(r + 220, 100, "REPLY: 2:332/7 1A2B3C4D"));
}

// A forward says whose message it carries, where and when it was written, above the text.
TEST_F(WriteTest, AForwardNamesTheOriginalAboveItsText) {
    auto form = OpenForward(app.ctx);
    ASSERT_TRUE(form);
    form->to.text = "Anne";  // a forward opens with no recipient
    ASSERT_TRUE(form->SelectAreaNumber(2));
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    const std::string body = Message("00001.msg");
    // The search text stops before the date, so the test does not depend on how the date is
    // written.
    const std::size_t line =
        body.find("Forwarded from Chat, originally from Alpha Beta to John Reader, ");
    ASSERT_NE(line, std::string::npos) << body;
    EXPECT_LT(line, body.find("Hello there"));
    EXPECT_EQ(body.find("MSGID"), std::string::npos);  // the original's control lines stay out
}

TEST_F(WriteTest, NewMessageInAnEchoAreaHasNoDestinationAndAFixedFirstLine) {
    // The trailing blank of "-- " must survive into the message, while the empty line after it is
    // dropped.
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "Me.sig", "-- \r\n\r\nJohn\r\n"));
    app.clock.now = 86400;
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    form->subject.text = "Note";
    // A new message starts in the area on screen, so no area has to be selected here.
    EXPECT_EQ(AreaEntryEchoTag(*form->SelectedArea()), "CHAT");
    form->address.text = "1:234/56";  // greyed in an echo area, so not written
    form->signatureSelected = 1;
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].date, 86400 - 7200);
    // Not private, not netmail and not a reply, so none of the attribute bits is set.
    EXPECT_EQ(records[0].messageAttributes, 0u);
    EXPECT_EQ(records[0].destZone + records[0].destNet + records[0].destNode, 0u);
    EXPECT_EQ(Message("00001.msg"),
              Lines({"\x01"
                     "CHRS: CP437 2",
                     "At " + app.clock.GeneralDateTime(86400) + " John Reader wrote to All", "", "",
                     "", "-- ", "John"}));
}

// No recipient or no subject is asked about; only "Yes" writes the message.
TEST_F(WriteTest, AMessageWithoutRecipientOrSubjectIsWrittenOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* to;
        const char* subject;
        const char* question;
    } cases[] = {
        {"", "Hello", "The message has no recipient. Write it anyway?"},
        {"All", " ", "The message has no subject. Write it anyway?"},
        {"", "", "The message has no recipient and no subject. Write it anyway?"},
    };
    // Each round answers No and then Yes on the same form, which shows that a refusal leaves the
    // form usable. In the second case the subject is a single blank, which counts as no subject.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        auto form = OpenNewMessage(app.ctx);
        ASSERT_TRUE(form);
        form->to.text = c.to;
        form->subject.text = c.subject;
        app.prompts.shown.clear();
        app.prompts.answers = {Answer::No};
        EXPECT_FALSE(ComposeOk(app.ctx, *form));
        EXPECT_EQ(app.prompts.Questions(), std::vector<std::string>{c.question});
        EXPECT_TRUE(ListFiles(app.folder.Out(), "*.msg").empty());
        app.prompts.answers = {Answer::Yes};
        EXPECT_TRUE(ComposeOk(app.ctx, *form));
        EXPECT_EQ(ListFiles(app.folder.Out(), "*.msg").size(), 1u);
        // Removes the folder with its files, so it has to be created again. Without this the next
        // round would find the previous message in Out.
        fs::remove_all(app.folder.Out());
        fs::create_directories(app.folder.Out());
    }
}

// The record keeps each address part in two bytes, where 70000 would turn into 70000 - 65536 =
// 4464 and the mail would go to another net. The address is therefore refused with one message,
// and neither a text nor a record file appears.
TEST_F(WriteTest, AnAddressPartAbove65535IsRefusedAndNothingWritten) {
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SelectAreaNumber(1));
    form->address.text = "1:70000/5";
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_TRUE(ListFiles(app.folder.Out()).empty());
}

// Numbering goes on from the highest name in Out, not from the number of files: one file called
// 99999.msg is enough to use up the five digits.
TEST_F(WriteTest, NoMessageBeyond99999) {
    ASSERT_TRUE(WriteFileAtomically(app.folder.Out() / "99999.msg", "last\r\n"));
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    form->subject.text = "Note";
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_EQ(ListFiles(app.folder.Out()), std::vector<std::string>{"99999.msg"});
}

// Out still holds another BBS's waiting messages (its reply packet could not be written):
// a message of this BBS would travel in that BBS's reply packet.
TEST_F(WriteTest, NoMessageGoesIntoTheOutboxOfAnotherBbs) {
    auto form = OpenNewMessage(app.ctx);  // opened while the outbox was free
    ASSERT_TRUE(form);
    testing::ReplySpec other;
    other.id = "OTHER";
    testing::BuilderReply kept;
    kept.subject = "Kept";
    kept.text = "x\r\n";
    other.replies.push_back(kept);
    testing::WriteReplyFiles(other, app.folder.Out());
    const auto before = ListFiles(app.folder.Out());

    // The outbox is checked both when a form is opened and when it is confirmed, since its
    // contents may change while the dialog is up. Each refusal shows one message.
    EXPECT_FALSE(OpenReply(app.ctx));
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    ASSERT_EQ(app.prompts.Messages().size(), 2u);
    EXPECT_NE(app.prompts.Messages()[0].find("BBS OTHER"), std::string::npos);
    EXPECT_EQ(ListFiles(app.folder.Out()), before);
}

// Only the four opening commands choose a mode; a form of none (the dialog as designed) writes
// nothing and keeps the dialog up.
TEST_F(WriteTest, AFormOfNoModeWritesNothingAndKeepsTheDialog) {
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    form->caption = "New Message / Reply Information";
    form->mode.reset();
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    EXPECT_TRUE(ListFiles(app.folder.Out()).empty());
    // A successful ComposeOk turns the browser to the OutBox, so an unchanged selection shows that
    // nothing was carried out.
    EXPECT_EQ(app.browser.tree.selectedKey, "DEMO.MO1:2");
}

// A folder that is not empty stands in the place of DEMO.upl, so the record cannot be saved.
// ComposeOk must then report failure once and leave no .msg behind, because a text that no record
// names would remain in Out.
TEST_F(WriteTest, AFailedRecordWriteLeavesNoMessageBehind) {
    // A folder where the record file should be: it cannot be replaced.
    std::filesystem::create_directories(app.folder.Out() / "DEMO.upl" / "inside");
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    form->subject.text = "Note";
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_EQ(ListFiles(app.folder.Out(), "*.msg"), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_directory(app.folder.Out() / "DEMO.upl"));
}

TEST_F(WriteTest, EditReplyHeaderReplacesOnlyItsRecordAndKeepsItsDate) {
    testing::ReplySpec replies;
    // The spec sets no id and relies on its default, which has to give the DEMO.upl read below.
    // 0x28 equals the echo area's flags, and 1000 is the date that must survive the edit.
    for (const char* to : {"One", "Two", "Three"})
        replies.replies.push_back(
            {"John Reader", to, "Subj", "CHAT", 0x28, 0, 0, 0, 0, 0, 1000, "", "body\r\n"});
    testing::WriteReplyFiles(replies, app.folder.Out());
    app.browser.outbox.owner = "DEMO";
    const std::string before = *ReadWholeFile(app.folder.Out() / "DEMO.upl");
    app.browser.tree.selectedKey = "DEMO:outbox";
    OpenNode(app.ctx, "DEMO:outbox");
    ASSERT_EQ(app.browser.list.Size(), 3u);
    app.browser.list.selected = 1;

    auto form = OpenEditHeader(app.ctx);
    ASSERT_TRUE(form);
    form->to.text = "Deux";
    form->subject.text = "New subject";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));

    const std::string after = *ReadWholeFile(app.folder.Out() / "DEMO.upl");
    ASSERT_EQ(after.size(), before.size());
    // The first 576 bytes are the header and record one. Record three starts at 256 + 2 * 320 =
    // 896, so these two comparisons leave only record two free to change.
    EXPECT_EQ(after.substr(0, 256 + 320), before.substr(0, 256 + 320));
    EXPECT_EQ(after.substr(256 + 640), before.substr(256 + 640));
    const UplRecord edited = ReadUplRecords(after)[1];
    EXPECT_EQ(FieldText(edited.to), "Deux");
    EXPECT_EQ(FieldText(edited.subject), "New subject");
    EXPECT_EQ(FieldText(edited.fileName), "00002.msg");
    EXPECT_EQ(edited.date, 1000);  // the date the message was written, not the edit's
    EXPECT_EQ(Message("00002.msg"), "body\r\n");
    EXPECT_EQ(app.browser.list.selected, 1);
    EXPECT_EQ(app.browser.shownReplyFile, "00002.msg");
}

// Bytes of the message's page that the BBS's page lacks, or that no page defines, are
// written back as they were; letters of another page are rewritten in the BBS's.
TEST_F(WriteTest, QuotesAndForwardsCarryTheTextInTheBbsCodePage) {
    const std::string undefined = "\x81\x8d\x8f\x90\x9d";  // not in Windows-1252
    struct Case {
        const char* bbsPage;
        std::string text;      // as the message holds it
        std::string expected;  // the quoted line's bytes
        bool warned;
    };
    // Bytes without a charset line stay as they are. LATIN-1 0xE9 and 0xFC become CP437 0x82 and
    // 0x81. The Cyrillic letter is not in CP437, so it becomes "?" with a warning. In the last
    // case 0x9E has no counterpart in CP866, but the box characters have the same bytes in both
    // pages. Literals are split where a following "b" or "C" would extend the hex escape.
    const Case cases[] = {
        {"CP1252", "odd " + undefined + "\r\n", "odd " + undefined, false},
        {"CP437", "odd " + undefined + "\r\n", "odd " + undefined, false},
        {"CP437",
         "\x01"
         "CHRS: LATIN-1 2\r\ncaf\xe9 \xfc"
         "ber\r\n",
         "caf\x82 \x81"
         "ber",
         false},
        {"CP437",
         "\x01"
         "CHARSET: UTF-8\r\ncaf\xc3\xa9 \xd0\x96\r\n",
         "caf\x82 ?", true},
        {"CP866",
         "\x01"
         "CHRS: IBMPC 2\r\n\x9e\xc9\xcd\xbb\r\n",
         "?\xc9\xcd\xbb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bbsPage) + " " + c.text);
        fs::remove_all(app.folder.Out());
        fs::create_directories(app.folder.Out());
        app.prompts.shown.clear();
        SelectMessage();
        ASSERT_TRUE(ChooseBbsCodePage(app.ctx, c.bbsPage));
        SetText(c.text);
        for (bool forward : {false, true}) {
            // Needed before each form, because the ComposeOk of the round before left the OutBox
            // on screen. The reply becomes 00001.msg and the forward 00002.msg in the same folder.
            SelectMessage();
            auto form = forward ? OpenForward(app.ctx) : OpenReply(app.ctx);
            ASSERT_TRUE(form);
            if (forward) form->to.text = "Anne";
            ASSERT_TRUE(form->SelectAreaNumber(2));
            ASSERT_TRUE(ComposeOk(app.ctx, *form));
            const std::string body = Message(forward ? "00002.msg" : "00001.msg");
            // rfind with position 0 tests only the start of the text, so the charset line must
            // come first, ahead of the header.
            EXPECT_EQ(body.rfind(ChrsLine(app.ctx.codePage) + kCrLf, 0), 0u) << body;
            EXPECT_NE(body.find((forward ? "" : "AB>") + c.expected + kCrLf), std::string::npos)
                << body;
            EXPECT_EQ(body.find("CHRS: LATIN"), std::string::npos);
            // Only a reply names what it answers.
            const UplRecord r = Records().back();
            EXPECT_EQ(r.replyTo, forward ? 0 : 417);
            EXPECT_EQ((r.messageAttributes & kIsReplyFlag) != 0, !forward);
            EXPECT_EQ(FieldText(r.netmailDestination), "");  // these texts carry no MSGID
        }
        // Looks at both rounds together: a warning is expected exactly when a letter had to be
        // replaced by "?".
        EXPECT_EQ(!app.prompts.Messages().empty(), c.warned);
    }
}

// An edit in the extended view, where control lines are hidden, keeps the file's own; a
// character the page cannot hold is named to the user before the file is written.
TEST_F(WriteTest, SavingAnEditedReplyKeepsItsCodePageLineAndWarns) {
    auto form = OpenReply(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SelectAreaNumber(2));
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    // ComposeOk leaves the new message open for editing, and SaveEditedReply below depends on
    // that.
    ASSERT_TRUE(EditMode(app.ctx.browser));
    EXPECT_EQ(app.messagePane.codePage, "CP437");
    // Stands for what the user typed: already in CP437 bytes, with bare line feeds and no charset
    // line. Saving must restore the CR LF ends and put the file's own CHRS line back on top.
    app.messagePane.plain =
        "caf\x82 \x81"
        "ber ?\n";
    // The character behind the "?" above, kept in UTF-8 so that the warning can show it along with
    // the name of the page.
    app.messagePane.unwritable = "\xe2\x82\xac";
    ASSERT_TRUE(SaveEditedReply(app.ctx));
    EXPECT_EQ(Message("00001.msg"), Lines({"\x01"
                                           "CHRS: CP437 2",
                                           "caf\x82 \x81"
                                           "ber ?"}));
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_NE(app.prompts.Messages()[0].find("\xe2\x82\xac"), std::string::npos);
    EXPECT_NE(app.prompts.Messages()[0].find("CP437"), std::string::npos);
}

}  // namespace
}  // namespace vm
