/*
 * Builds RTF for messages, replies and information panes and parses it back. The RtfDocument tests
 * append single lines to a body and compare the result byte for byte; the RtfReader tests parse
 * whole documents and look at paragraphs, runs and plain text. The line builders append to the
 * string they get, so a test that reuses one clears it between cases.
 */
#include <gtest/gtest.h>

#include "reading/rtf_document.h"
#include "reading/rtf_reader.h"

namespace vm {
namespace {

// 9.75 points are 19.5 half points and 8.25 are 16.5. Both are cut down, to 19 and 16; rounding
// half up would give 20 and 17.
TEST(RtfDocument, HalfPointsDropTheFraction) {
    EXPECT_EQ(HalfPoints(9.75), 19);
    EXPECT_EQ(HalfPoints(8.25), 16);
    EXPECT_EQ(HalfPoints(9), 18);
}

TEST(RtfDocument, MessageLinesBreakAtEightyQuotesAndTaglinesDoNot) {
    const std::string plain(170, 'x');
    std::string body;
    AppendMessageLine(body, plain);
    EXPECT_EQ(body, std::string(80, 'x') + " \\par " + std::string(80, 'x') + " \\par " +
                        std::string(10, 'x') + " \\par ");

    const std::string quote = "AB> " + std::string(166, 'q');
    body.clear();
    AppendMessageLine(body, quote);
    EXPECT_EQ(body, " {\\i " + quote + " } \\par ");

    body.clear();
    AppendMessageLine(body, "... " + std::string(100, 't'));
    EXPECT_EQ(body, " {\\b ... " + std::string(100, 't') + " } \\par ");
}

// Words stay whole: a long line breaks after its last blank within 80 characters, unless that
// blank is among the first 20.
TEST(RtfDocument, LongLinesBreakBetweenWords) {
    // In the second row the blank is character 80, so the piece is exactly full. In the third it
    // is character 81 and still goes with the first piece. In the fourth it is character 3, too
    // early to break at, and the cut falls after 80 characters: 3 + 77, leaving 13.
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    } cases[] = {
        {std::string(60, 'a') + " " + std::string(30, 'b'),
         {std::string(60, 'a') + " ", std::string(30, 'b')}},
        {std::string(79, 'a') + " " + std::string(5, 'b'), {std::string(79, 'a') + " ", "bbbbb"}},
        {std::string(80, 'a') + " b", {std::string(80, 'a') + " ", "b"}},
        {"ab " + std::string(90, 'c'), {"ab " + std::string(77, 'c'), std::string(13, 'c')}},
    };
    for (const Case& c : cases) {
        std::string body, expected;
        AppendMessageLine(body, c.line);
        for (const std::string& piece : c.pieces) expected += piece + " \\par ";
        EXPECT_EQ(body, expected) << c.line;
    }
}

TEST(RtfDocument, BreakingNeverSplitsAnEscape) {
    std::string body;
    // The limit counts characters before escaping: 79 and the opening brace make 80, though the
    // brace takes two bytes in the output. Cutting the escaped text at 80 bytes would part the
    // backslash from its brace.
    AppendMessageLine(body, std::string(79, 'x') + "{}");
    EXPECT_EQ(body, std::string(79, 'x') + "\\{ \\par \\} \\par ");
}

TEST(RtfDocument, QuoteLimitsOfMessagesAndReplies) {
    struct Case {
        std::string line;
        bool messageQuote;
        bool replyQuote;
    };
    // Positions count from 1 and the limit itself still qualifies: 10 for a message, 6 for a
    // reply. One further, at 11 or 7, the line is plain.
    const Case cases[] = {
        {"123456789>", true, false},  // ">" at position 10
        {"1234567890>", false, false},
        {"12345>", true, true},  // position 6
        {"123456>", true, false},
    };
    for (const auto& c : cases) {
        std::string m, r;
        AppendMessageLine(m, c.line);
        AppendReplyLine(r, c.line);
        EXPECT_EQ(m.find("{\\i ") != std::string::npos, c.messageQuote) << c.line;
        EXPECT_EQ(r.find("{\\i ") != std::string::npos, c.replyQuote) << c.line;
    }
}

TEST(RtfDocument, ReplyLines) {
    std::string body;
    AppendReplyLine(body, std::string(170, 'p'));
    EXPECT_EQ(body, std::string(170, 'p') + "\\par ");
    body.clear();
    // Replies turn the rule for messages round: the plain line above stays whole at 170
    // characters, while this quote is cut into 80, 80 and 10, with an italic group around each
    // piece.
    const std::string quote = " > " + std::string(167, 'q');
    AppendReplyLine(body, quote);
    EXPECT_EQ(body, "\\ {\\i " + quote.substr(0, 80) + "} \\par \\ {\\i " + quote.substr(80, 80) +
                        "} \\par \\ {\\i " + quote.substr(160) + "} \\par ");
    body.clear();
    AppendReplyLine(body, "...tag");
    EXPECT_EQ(body, "\\ {\\b ...tag} \\par ");
}

TEST(RtfReader, ReadsTheMessageDocumentIntoStyledParagraphs) {
    std::string body;
    AppendMessageLine(body, "Hello {world} \\ caf\xe9");
    AppendMessageLine(body, "> quoted");
    AppendMessageLine(body, "... tagline");
    const RtfDocument doc = ParseRtf(MessageDocument("Courier New", 19, body));
    ASSERT_EQ(doc.fonts, std::vector<std::string>{"Courier New"});
    // Three lines give four paragraphs, because the last \par opens one more that stays empty.
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    EXPECT_EQ(doc.paragraphs[0].Text(), "Hello {world} \\ caf\xe9 ");
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].halfPoints, 19);
    EXPECT_FALSE(doc.paragraphs[0].runs[0].italic);

    // The blanks outside the italic group are runs of their own, so the quoted text is the middle
    // one of three.
    ASSERT_EQ(doc.paragraphs[1].runs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[1].runs[1].text, "> quoted ");
    EXPECT_TRUE(doc.paragraphs[1].runs[1].italic);
    EXPECT_FALSE(doc.paragraphs[1].runs[2].italic);
    EXPECT_TRUE(doc.paragraphs[2].runs[1].bold);
    EXPECT_EQ(doc.paragraphs[2].runs[1].text, "... tagline ");
    EXPECT_EQ(doc.PlainText(), "Hello {world} \\ caf\xe9 \n > quoted  \n ... tagline  \n");
}

TEST(RtfReader, ReadsTheInformationDocuments) {
    const RtfDocument info = ParseRtf(
        MessageInfoDocument("Arial", 16, MsgidHeaderBlock(" 1:2/3 abc"), "1 Jan", "Gen{eral}"));
    EXPECT_EQ(info.fonts, std::vector<std::string>{"Arial"});
    EXPECT_EQ(info.PlainText(), "From: \n 1:2/3 abc \n\nDate/Time: \n1 Jan \n\nArea: \nGen{eral} ");
    ASSERT_FALSE(info.paragraphs[0].runs.empty());
    EXPECT_TRUE(info.paragraphs[0].runs[0].bold);
    EXPECT_EQ(info.paragraphs[0].runs[0].halfPoints, 16);

    const RtfDocument bbs = ParseRtf(BbsInfoDocument("Arial", 17, "Sam", "John", "J{}"));
    EXPECT_EQ(bbs.PlainText(), "Sysop:   \nSam \nYour Name: John \nYour Alias: J{} ");
    EXPECT_EQ(bbs.paragraphs[0].runs[0].halfPoints, 17);

    const RtfDocument reply = ParseRtf(ReplyInfoDocument("Arial", 16, "", "now", "Area"));
    EXPECT_EQ(reply.PlainText(), "Dest. Addr.: \n \n\nDate/Time: \nnow \n\nArea: \nArea ");
}

TEST(RtfReader, ToleratesWhatItDoesNotKnow) {
    // The generator and info groups leave no text, \tab becomes a tab, and the surplus closing
    // brace and the lone backslash at the end are passed over.
    const RtfDocument doc =
        ParseRtf("{\\rtf1{\\*\\generator x;}{\\info{\\title t}}\\pard A\\tab B\\b0\\'zz}}\\");
    EXPECT_EQ(doc.PlainText(), "A\tBzz");  // a broken \' escape stays text
}

}  // namespace
}  // namespace vm
