// Packets laid out as mail doors write them: texts back to back from offset 0, each led by a
// blank, lines ended by a lone CR (or CR LF, or LF), the last line often without an end.
// Every reader of a text must take exactly its own lines.
#include <fstream>
#include <sstream>

#include "formats/code_page.h"
#include "reading/print_save.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "reading_fixture.h"

namespace vm::testing {
namespace {

struct DoorMessage {
    std::string msgid;
    std::vector<std::string> lines;  // what the writer wrote, without the kludge
};

// The three texts differ in length and shape, so a wrong start or end shows up as lines of a
// neighbour. The message ids also vary: plain, with a point and domain, and from another zone.
std::vector<DoorMessage> Messages() {
    std::vector<DoorMessage> m(3);
    m[0].msgid = "2:5020/1 11111111";
    // A last line of exactly 61 characters.
    m[0].lines = {"First of one", std::string(60, 'a') + "Z"};
    m[1].msgid = "2:5020/2.3@fidonet 22222222";
    m[1].lines = {"First of two", "", "Last of two"};
    m[2].msgid = "1:234/56 33333333";
    for (int i = 1; i <= 30; ++i) m[2].lines.push_back("Line " + std::to_string(i) + " of three");
    return m;
}

// Builds the description that ParsePacketDescription reads. An empty line is written as a bare
// "|", while others get a blank after it. ^A in the description stands for the byte 0x01 that the
// plain view is later expected to show.
std::string Description(const char* lineEnds, bool finalEnd) {
    std::string d = std::string("packet DOOR \"Door BBS\" lineends ") + lineEnds +
                    (finalEnd ? "" : " nofinalend") + "\narea 1 FIDO \"Fido chat\"\n";
    for (const DoorMessage& m : Messages()) {
        d += "msg from \"Ann Writer\" to \"John Reader\" subj \"Hi\"\n| ^AMSGID: " + m.msgid + "\n";
        for (const std::string& line : m.lines) d += line.empty() ? "|\n" : "| " + line + "\n";
    }
    return d;
}

// The last line gets an end as well. Packets with and without a final line end are thus held to
// the same expected text.
std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
}

// Collects the printed lines in memory. Begin returns true so that printing goes ahead.
class LinesPrinter : public LinePrinter {
  public:
    std::vector<std::string> lines;
    bool Begin() override { return true; }
    void PrintLine(const std::string& line) override { lines.push_back(line); }
    void End() override {}
};

class DoorTextTest : public ReadingTest {
  protected:
    // The order matters: the packet is unpacked from the new spec, and the area is listed from
    // what was unpacked. Tests may call this repeatedly to go from one layout to the next.
    void Load(const char* lineEnds, bool finalEnd) {
        spec = ParsePacketDescription(Description(lineEnds, finalEnd));
        Unpack();
        ListArea("1");
    }
};

TEST_F(DoorTextTest, EachMessageIsExactlyItsOwnTextInEveryLayout) {
    const std::vector<DoorMessage> messages = Messages();
    // The sender address leaves out the domain: "2:5020/2.3@fidonet" gives "2:5020/2.3".
    const std::vector<std::string> senders = {"2:5020/1", "2:5020/2.3", "1:234/56"};
    // Three line ends, each with and without a final one, make six layouts of the same three
    // messages.
    for (const char* ends : {"cr", "crlf", "lf"}) {
        for (bool finalEnd : {true, false}) {
            SCOPED_TRACE(std::string(ends) + (finalEnd ? "" : " nofinalend"));
            Load(ends, finalEnd);
            ASSERT_EQ(files.dat[0], ' ');  // the first text starts at offset 0
            for (int i = 0; i < 3; ++i) {
                const DoorMessage& m = messages[static_cast<std::size_t>(i)];
                // The previous round leaves the extended view on, so it is switched off before
                // each plain check.
                app.window.viewExtended = false;
                Select(i);
                ShowListItem(ctx);
                // The plain view shows the MSGID kludge line together with the text.
                EXPECT_EQ(app.messagePane.plain,
                          "\x01MSGID: " + m.msgid + "\n" + Joined(m.lines, "\n"));
                EXPECT_EQ(app.browser.senderAddress, senders[static_cast<std::size_t>(i)]);

                app.window.viewExtended = true;
                ShowListItem(ctx);
                // The extended view hides the kludge line. Its RTF puts a blank before each line
                // break, hence the different line end in the expected text.
                EXPECT_EQ(ParseRtf(app.messagePane.rtf).PlainText(), Joined(m.lines, " \n"));
                EXPECT_EQ(app.browser.senderAddress, senders[static_cast<std::size_t>(i)]);
                // Info shows the id up to its first blank, so here the domain stays, unlike in the
                // sender address.
                EXPECT_NE(app.info.rtf.find("{\\b From:} \\par " +
                                            m.msgid.substr(0, m.msgid.find(' ')) + " \\par"),
                          std::string::npos);
            }
        }
    }
}

TEST_F(DoorTextTest, SavedAndPrintedTextsAreTheirOwnLines) {
    const std::vector<DoorMessage> messages = Messages();
    Load("cr", false);
    for (int i = 0; i < 3; ++i) {
        const fs::path target = app.temp.Path() / ("saved" + std::to_string(i) + ".txt");
        // Answers the file question that saving asks; each message gets a file of its own.
        app.prompts.files = {target.string()};
        Select(i);
        SaveListItem(ctx);
        std::ifstream in(target, std::ios::binary);
        std::stringstream saved;
        saved << in.rdbuf();
        const std::string rule = std::string(79, '=') + "\r\n";
        const std::string text = saved.str();
        // The last rule of 79 '=' is the border between headers and text. Searching from the end
        // is sound because none of the texts contains such a rule.
        const std::size_t body = text.rfind(rule);
        ASSERT_NE(body, std::string::npos);
        EXPECT_EQ(text.substr(body + rule.size()),
                  Joined(messages[static_cast<std::size_t>(i)].lines, "\r\n"));

        LinesPrinter printer;
        PrintListItem(ctx, printer);
        const auto& own = messages[static_cast<std::size_t>(i)].lines;
        // Makes sure that the step back from the end below stays inside the vector, and that a
        // line is left in front of the text for the rule.
        ASSERT_GT(printer.lines.size(), own.size());
        EXPECT_EQ(std::vector<std::string>(printer.lines.end() - static_cast<long>(own.size()),
                                           printer.lines.end()),
                  own);
        EXPECT_EQ(printer.lines[printer.lines.size() - own.size() - 1], std::string(79, '='));
    }
}

// A text is decoded in the page its CHRS line names, else in the BBS's; the headers in Info
// always in the BBS's. Saved files are UTF-8 whatever the page.
TEST_F(DoorTextTest, EachTextIsShownAndSavedInItsOwnCodePage) {
    // The first two messages hold the same three letters in different encodings. The third names
    // an unknown page and the fourth names none. The second also uses the longer spelling of the
    // kludge.
    spec = ParsePacketDescription(
        "packet DOOR lineends cr nofinalend\narea 1 FIDO\n"
        "msg\n| ^ACHRS: CP866 2\n| \\x86\\xe3\\xaa\n"
        "msg\n| ^ACHARSET: UTF-8\n| \\xd0\\x96\\xd1\\x83\\xd0\\xba\n"
        "msg\n| ^ACHRS: KLINGON 2\n| \\x86\\xe3\\xaa\n"
        "msg\n| \\x86\\xe3\\xaa\n");
    Unpack();
    ListArea("1");
    // This is the BBS's page, used for the headers and as the fallback. It must be set before a
    // message is shown.
    app.ctx.codePage = CanonicalCodePage("CP850");
    // The unknown page and the missing one both fall back to CP850.
    const char* pages[] = {"CP866", "UTF-8", "CP850", "CP850"};
    const std::string utf8Zhuk = "\xd0\x96\xd1\x83\xd0\xba";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Select(i);
        ShowListItem(ctx);
        EXPECT_EQ(app.messagePane.codePage, pages[i]);
        EXPECT_EQ(app.info.codePage, "CP850");

        const fs::path target = app.temp.Path() / ("page" + std::to_string(i) + ".txt");
        app.prompts.files = {target.string()};
        SaveListItem(ctx);
        std::ifstream in(target, std::ios::binary);
        std::stringstream saved;
        saved << in.rdbuf();
        const std::string text = saved.str();
        const std::string expected =
            i < 2 ? utf8Zhuk : DecodeText("\x86\xe3\xaa", "CP850");
        // The file starts with headers, so only its tail is compared: the expected text and the
        // two bytes of the final CR LF.
        EXPECT_EQ(text.substr(text.size() - expected.size() - 2), expected + "\r\n");
    }
}

}  // namespace
}  // namespace vm::testing
