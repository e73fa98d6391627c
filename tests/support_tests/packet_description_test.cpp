// The compact descriptions: what a statement gives, and errors that name their line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "formats/blue_wave.h"
#include "support/packet_builder.h"

namespace vm::testing {
namespace {

// Runs one description through the packet, area, msg, newfiles and member statements and checks
// the fields each one sets. A text line carries no target of its own: it goes to the statement
// most recently opened, so the order of the lines decides where text lands.
TEST(PacketDescription, StatementsFillTheSpec) {
    // Adjacent literals join, so a statement ends only at its \n: packet and its address share one
    // line, as do msg and its addr. The comment and the blank line must be skipped, and the single
    // \r\n shows that both line ends may be mixed in one description.
    const PacketSpec spec = ParsePacketDescription(
        "# a comment\n"
        "packet MYBBS \"My \\\"Best\\\" BBS\" sysop Sam login \"John Reader\" alias Johnny "
        "address 1:234/56.7 uflags 0x3\r\n"
        "\n"
        "area 012 GENERAL \"General chat\" flags 9 personal 4\n"
        "msg from \"Anna Berg\" to \"John Reader\" subj Hi date \"01 Jan 26  00:00:00\" "
        "addr 2:332/5 number 42 replyto 41 flags 1\n"
        "| ^AMSGID: 2:332/5 0badcafe\n"
        "|\n"
        "   |  indented, C:\\DOS and caf\\xE9\n"
        "msg to All\n"
        "area 2 EMPTY noindex\n"
        "newfiles\n"
        "| FILE.ZIP\n"
        "member MYBBS.EXP\n"
        "| 12=01\n");
    EXPECT_EQ(spec.id, "MYBBS");
    // Inside a quoted value, \" stands for a plain quote and does not end the value.
    EXPECT_EQ(spec.bbsName, "My \"Best\" BBS");
    EXPECT_EQ(spec.sysop, "Sam");
    EXPECT_EQ(spec.login, "John Reader");
    EXPECT_EQ(spec.alias, "Johnny");
    // 1:234/56.7 splits into zone 1, net 234, node 56 and point 7.
    EXPECT_EQ(spec.zone, 1u);
    EXPECT_EQ(spec.net, 234u);
    EXPECT_EQ(spec.node, 56u);
    EXPECT_EQ(spec.point, 7u);
    // Written as 0x3, so hexadecimal numbers are accepted beside decimal ones.
    EXPECT_EQ(spec.userFlags, 3u);
    // ASSERT, not EXPECT, because the code below indexes the vector and must not run if its size
    // is wrong.
    ASSERT_EQ(spec.areas.size(), 2u);

    const BuilderArea& general = spec.areas[0];
    // The area number stays text, so its leading zero survives.
    EXPECT_EQ(general.number, "012");
    EXPECT_EQ(general.echoTag, "GENERAL");
    EXPECT_EQ(general.title, "General chat");
    EXPECT_EQ(general.flags, 9u);
    EXPECT_EQ(general.personalOverride, 4u);
    ASSERT_EQ(general.messages.size(), 2u);
    const BuilderMessage& m = general.messages[0];
    EXPECT_EQ(m.from, "Anna Berg");
    EXPECT_EQ(m.to, "John Reader");
    EXPECT_EQ(m.subject, "Hi");
    EXPECT_EQ(m.date, "01 Jan 26  00:00:00");
    EXPECT_EQ(m.zone, 2u);
    EXPECT_EQ(m.net, 332u);
    EXPECT_EQ(m.node, 5u);
    EXPECT_EQ(m.number, 42u);
    EXPECT_EQ(m.replyTo, 41u);
    EXPECT_EQ(m.flags, 1u);
    // Shows each text rule: ^A becomes byte 0x01, a lone bar gives an empty line, and blanks
    // before the bar are dropped. Just one blank after the bar is removed, so the second stays in
    // front of "indented". \xE9 becomes one byte while the backslash in C:\DOS is kept. Each line
    // gains \r\n even though the description ends it with \n.
    EXPECT_EQ(m.text, "\x01MSGID: 2:332/5 0badcafe\r\n\r\n indented, C:\\DOS and caf\xE9\r\n");
    EXPECT_EQ(general.messages[1].to, "All");
    // A msg with no text lines is valid and has an empty text.
    EXPECT_EQ(general.messages[1].text, "");

    EXPECT_EQ(spec.areas[1].echoTag, "EMPTY");
    EXPECT_FALSE(spec.areas[1].inIndex);
    EXPECT_EQ(spec.newFiles, "FILE.ZIP\r\n");
    ASSERT_EQ(spec.extraMembers.size(), 1u);
    // The two last text lines differ only in the statement above them: FILE.ZIP went to newfiles,
    // 12=01 to this member.
    EXPECT_EQ(spec.extraMembers[0].first, "MYBBS.EXP");
    EXPECT_EQ(spec.extraMembers[0].second, "12=01\r\n");
}

// The reply form has its own parser, with pdq in place of areas, and each msg names its own area.
TEST(ReplyDescription, StatementsFillTheSpec) {
    const ReplySpec spec = ParseReplyDescription(
        "reply MYBBS login \"John Reader\" alias Johnny\n"
        "pdq GENERAL flags 7 NETMAIL\n"
        "msg from \"John Reader\" to Anna subj \"Re: Hi\" area NETMAIL areaflags 17 "
        "addr 2:332/5.1 attr 18 date 104400 file 00007.msg\n"
        "| Thanks\n"
        "msg to All\n");
    EXPECT_EQ(spec.id, "MYBBS");
    EXPECT_EQ(spec.login, "John Reader");
    EXPECT_EQ(spec.alias, "Johnny");
    // The flags option stands between the two tags in the description, so tags are collected
    // around options and keep their order.
    EXPECT_EQ(spec.pdqEchoTags, (std::vector<std::string>{"GENERAL", "NETMAIL"}));
    EXPECT_EQ(spec.pdqFlags, 7u);
    ASSERT_EQ(spec.replies.size(), 2u);
    const BuilderReply& r = spec.replies[0];
    EXPECT_EQ(r.to, "Anna");
    EXPECT_EQ(r.subject, "Re: Hi");
    EXPECT_EQ(r.echoTag, "NETMAIL");
    EXPECT_EQ(r.areaFlags, 17u);
    EXPECT_EQ(r.zone, 2u);
    EXPECT_EQ(r.net, 332u);
    EXPECT_EQ(r.node, 5u);
    // A reply's addr may carry a point, which the addr of a packet's msg refuses.
    EXPECT_EQ(r.point, 1u);
    EXPECT_EQ(r.attributes, 18u);
    // A reply's date is a plain number, whereas a packet's msg takes its date as text.
    EXPECT_EQ(r.date, 104400);
    EXPECT_EQ(r.fileName, "00007.msg");
    EXPECT_EQ(r.text, "Thanks\r\n");
    // Without a file option the name is left empty in the spec.
    EXPECT_EQ(spec.replies[1].fileName, "");
}

// Both pointers refer to string literals, so the cases can be copied freely without owning
// anything.
struct BadDescription {
    const char* text;
    const char* message;  // the start of the error
};

class PacketDescriptionErrors : public ::testing::TestWithParam<BadDescription> {};

// rfind with start 0 can match only at the beginning, so a result of 0 means "starts with". The
// wording after the expected prefix may change without breaking a case, but the line number and
// the opening words may not.
TEST_P(PacketDescriptionErrors, NameTheLine) {
    try {
        ParsePacketDescription(GetParam().text);
        FAIL() << "no error for: " << GetParam().text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketDescriptionErrors,
    ::testing::Values(
        BadDescription{"area 1 GENERAL\n", "line 1: the first statement must be 'packet'"},
        BadDescription{"# nothing\n\n", "line 3: no 'packet' statement"},
        BadDescription{"packet A\nmsg from X\n", "line 2: 'msg' before any 'area'"},
        BadDescription{"packet A\n| text\n", "line 2: text line without"},
        BadDescription{"packet A\narea 1 G\nmsg from\n", "line 3: 'from' needs a value"},
        BadDescription{"packet A\narea 1 G\nmsg colour red\n", "line 3: unknown word 'colour'"},
        BadDescription{"packet A\narea 1 G\nmsg to A to B\n", "line 3: 'to' given twice"},
        BadDescription{"packet A address 2:332\n", "line 1: '2:332' is not an address"},
        BadDescription{"packet A\narea 1 G\nmsg addr 2:332/5.1\n",
                       "line 3: '2:332/5.1' is not an address"},
        BadDescription{"packet A uflags 70000\n", "line 1: 'uflags' wants a number"},
        BadDescription{"packet A\narea 1 G flags x1\n", "line 2: 'flags' wants a number"},
        BadDescription{"packet A\narea 1234567 G\n", "line 2: area number '1234567' is longer"},
        BadDescription{"packet A\narea 1\n", "line 2: 'area' needs a number and an echo tag"},
        BadDescription{"packet A \"unterminated\n", "line 1: unterminated quoted value"},
        BadDescription{"packet A\narea 1 G noindex\nmsg\n", "line 3: 'msg' in an area marked"},
        BadDescription{"packet A\npacket B\n", "line 2: a second 'packet' statement"},
        BadDescription{"packet A\nareas 1 G\n", "line 2: unknown statement 'areas'"},
        BadDescription{"packet A lineends crcr\n", "line 1: 'lineends' is cr, crlf or lf"}));

// Texts lie back to back from offset 0 as doors write them; the header's offset and length
// cover the leading blank and the line ends as written.
TEST(PacketDescription, TextsTakeTheDoorsLayout) {
    // The options are appended to the packet line, hence their leading blank; dat is the exact
    // text file expected for two messages, "a", "bb" and "c". With nofinalend, the last line of
    // each message loses its end, not just the last line of the file.
    struct Case {
        const char* options;
        const char* dat;
    };
    const Case cases[] = {
        {"", " a\r\nbb\r\n c\r\n"},
        {" lineends cr", " a\rbb\r c\r"},
        {" lineends lf nofinalend", " a\nbb c"},
        {" lineends cr nofinalend", " a\rbb c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const PacketFiles files = BuildPacketFiles(ParsePacketDescription(
            std::string("packet A") + c.options + "\narea 1 G\nmsg\n| a\n| bb\nmsg\n| c\n"));
        EXPECT_EQ(files.dat, c.dat);
        const std::string dat = c.dat;
        // The sample texts hold no blanks of their own, so the last blank in dat is the one
        // leading the second message. In the first case it is at 8, so the first text has offset 0
        // and length 8, and the second has offset 8 and length 12 - 8 = 4.
        const std::size_t second = dat.rfind(' ');
        // The records are of fixed size and in message order, so the second starts at
        // kFtiRecordSize.
        const FtiRecord first = ParseFtiRecord(files.fti.substr(0, kFtiRecordSize));
        const FtiRecord next = ParseFtiRecord(files.fti.substr(kFtiRecordSize, kFtiRecordSize));
        EXPECT_EQ(first.textOffset, 0);
        EXPECT_EQ(first.textLength, static_cast<long>(second));
        EXPECT_EQ(next.textOffset, static_cast<long>(second));
        EXPECT_EQ(next.textLength, static_cast<long>(dat.size() - second));
    }
}

TEST(ReplyDescription, ErrorsNameTheLine) {
    // A file name with a path is refused, options alone do not satisfy pdq, and a negative date is
    // not taken as a number.
    const std::pair<const char*, const char*> cases[] = {
        {"packet A\n", "line 1: the first statement must be 'reply'"},
        {"reply A\nmsg file ../x.msg\n", "line 2: file name '../x.msg' is not a plain name"},
        {"reply A\npdq flags 4\n", "line 2: 'pdq' needs at least one echo tag"},
        {"reply A\nmsg date -5\n", "line 2: 'date' wants a number"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseReplyDescription(text);
            // ADD_FAILURE does not leave the function as FAIL would, so the remaining cases still
            // run.
            ADD_FAILURE() << "no error for: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

// Looks for fragments of the help text only; it does not run the parser, so a new statement needs
// an entry here as well.
TEST(DescriptionGrammar, DescribesEveryStatement) {
    const std::string grammar = kDescriptionGrammar;
    for (const char* statement : {"packet ID", "area NUMBER", "msg [from", "newfiles",
                                  "member NAME", "reply ID", "pdq [flags N]", "| TEXT"})
        EXPECT_NE(grammar.find(statement), std::string::npos) << statement;
}

}  // namespace
}  // namespace vm::testing
