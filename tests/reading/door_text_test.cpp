// Packets laid out as mail doors write them: texts back to back from offset 0, each led by a
// blank, lines ended by a lone CR (or CR LF, or LF), the last line often without an end.
// Every reader of a text must take exactly its own lines.
#include <fstream>
#include <sstream>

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

std::string Description(const char* lineEnds, bool finalEnd) {
    std::string d = std::string("packet DOOR \"Door BBS\" lineends ") + lineEnds +
                    (finalEnd ? "" : " nofinalend") + "\narea 1 FIDO \"Fido chat\"\n";
    for (const DoorMessage& m : Messages()) {
        d += "msg from \"Ann Writer\" to \"John Reader\" subj \"Hi\"\n| ^AMSGID: " + m.msgid + "\n";
        for (const std::string& line : m.lines) d += line.empty() ? "|\n" : "| " + line + "\n";
    }
    return d;
}

std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
}

class DoorTextTest : public ReadingTest {
  protected:
    void Load(const char* lineEnds, bool finalEnd) {
        spec = ParsePacketDescription(Description(lineEnds, finalEnd));
        Unpack();
        ListArea("1");
    }
};

TEST_F(DoorTextTest, EachMessageIsExactlyItsOwnTextInEveryLayout) {
    const std::vector<DoorMessage> messages = Messages();
    const std::vector<std::string> senders = {"2:5020/1", "2:5020/2.3", "1:234/56"};
    for (const char* ends : {"cr", "crlf", "lf"}) {
        for (bool finalEnd : {true, false}) {
            SCOPED_TRACE(std::string(ends) + (finalEnd ? "" : " nofinalend"));
            Load(ends, finalEnd);
            ASSERT_EQ(files.dat[0], ' ');  // the first text starts at offset 0
            for (int i = 0; i < 3; ++i) {
                const DoorMessage& m = messages[static_cast<std::size_t>(i)];
                app.window.viewExtended = false;
                Select(i);
                ShowListItem(ctx);
                EXPECT_EQ(app.messaggio.plain,
                          "\x01MSGID: " + m.msgid + "\n" + Joined(m.lines, "\n"));
                EXPECT_EQ(app.browser.senderAddress, senders[static_cast<std::size_t>(i)]);

                app.window.viewExtended = true;
                ShowListItem(ctx);
                EXPECT_EQ(ParseRtf(app.messaggio.rtf).PlainText(), Joined(m.lines, " \n"));
                EXPECT_EQ(app.browser.senderAddress, senders[static_cast<std::size_t>(i)]);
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
        app.prompts.files = {target.string()};
        Select(i);
        SaveListItem(ctx);
        std::ifstream in(target, std::ios::binary);
        std::stringstream saved;
        saved << in.rdbuf();
        const std::string rule = std::string(79, '=') + "\r\n";
        const std::string text = saved.str();
        const std::size_t body = text.rfind(rule);
        ASSERT_NE(body, std::string::npos);
        EXPECT_EQ(text.substr(body + rule.size()),
                  Joined(messages[static_cast<std::size_t>(i)].lines, "\r\n"));
    }
}

}  // namespace
}  // namespace vm::testing
