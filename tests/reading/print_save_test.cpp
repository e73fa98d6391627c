/*
 * Drives SaveListItem and PrintListItem against a packet unpacked in a temporary folder, then
 * compares the bytes of the saved file or the lines a fake printer recorded with a listing built
 * by hand. The base fixture prepares one area with two messages, and the outbox and new files
 * fixtures call its setup first and then swap the selected node and rows. Answers to dialogs are
 * queued in the fake prompts before a command runs, so a queued path or answer has to be in place
 * before the call that uses it. Many tests also check that the browser is enabled again and its
 * status text is empty.
 */
#include "reading/print_save.h"

#include <fstream>
#include <sstream>

#include "reading_fixture.h"

namespace vm::testing {
namespace {

// A printer that keeps the lines of its one job; `accept` is the answer of its dialog.
class RecordingPrinter : public LinePrinter {
  public:
    // Set to false, it plays the user cancelling the print dialog.
    bool accept = true;
    int begun = 0;
    int ended = 0;
    std::vector<std::string> lines;

    // Counted before the answer is known, so a refused dialog counts as begun but must not be
    // followed by any line or by End.
    bool Begin() override {
        ++begun;
        return accept;
    }
    void PrintLine(const std::string& line) override { lines.push_back(line); }
    void End() override { ++ended; }
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts the bytes at each CR LF and drops the line ends, so an empty file gives no lines and an
// empty line gives an empty string.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // The expectation above does not stop the function. Without this break, npos + 2 would
        // wrap to 1 and the loop would start over near the front without end.
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// 79 + 79 + 42 = 200 characters, with another letter in each part, so a cut one place too early or
// late shows up as a mixed piece.
const std::string kLong = std::string(79, 'a') + std::string(79, 'b') + std::string(42, 'c');
const std::string kRule(79, '=');

class PrintSaveTest : public ReadingTest {
  protected:
    RecordingPrinter printer;
    fs::path target;

    // Everything has to be in the spec before Unpack, which writes the files from it, and ListArea
    // reads the records Unpack kept.
    void SetUp() override {
        auto& area = AddArea("012", "General Chat");
        // Covers the places where the character 1 can stand: in the first or second position the
        // whole line is left out of a listing, further on it is ordinary text.
        area.messages.push_back(
            Message("\x01MSGID: 1:234/56 789abcde\r\n"
                    "Hello\r\n"
                    "\r\n"
                    "x\x01 second position\r\n"
                    "ab\x01 further on\r\n" +
                    kLong + "\r\n"));
        area.messages.push_back(Message("Second\r\n", "23 Dec 26  11:00:00"));
        // Two empty lines in a row, an overlong line and two lines ended by a lone LF, for the
        // tests of the new files list.
        spec.newFiles = "FILES.ZIP  List of files\r\n\r\n\r\n" + kLong + "\nLAST.ARC   Last\n";
        Unpack();
        ListArea("12");
        target = app.temp.Path() / "saved.txt";
    }

    // Queues the path as the answer of the save dialog and runs the command. The path goes through
    // the same extension rule as a typed one, so the file written may have .Txt added.
    Outcome SaveTo(const fs::path& file) {
        app.prompts.files.push_back(file.string());
        return SaveListItem(ctx);
    }

    // Puts the four banner lines in front, so the first header line has index 4 in a whole
    // listing.
    std::vector<std::string> Listing(std::vector<std::string> header) {
        std::vector<std::string> lines = ListingBanner();
        lines.insert(lines.end(), header.begin(), header.end());
        return lines;
    }

    // The header of the first message. Its date is the packet builder's default, because SetUp
    // gives that message none.
    std::vector<std::string> AreaHeader() {
        return Listing({"Packet Name: DEMO.MO1", "Area Name:   General Chat",
                        "From:        Ann Writer", "To:          John Reader", "Subject:     Hello",
                        "Date/Time:   22 Dec 26  10:00:00", kRule});
    }

    // Holds after success, failure and cancelling alike: a command must not leave the browser
    // disabled or a status text behind.
    void ExpectCommandEnded() {
        EXPECT_TRUE(app.events.browserEnabled);
        EXPECT_TRUE(app.browser.statusText.empty());
    }
};

TEST(ListingBanner, IsABoxOfFourLinesOf79WithTheProductAndCredit) {
    const auto banner = ListingBanner();
    ASSERT_EQ(banner.size(), 4u);
    for (const auto& line : banner) EXPECT_EQ(line.size(), 79u);
    EXPECT_EQ(banner[0], kRule);
    EXPECT_EQ(banner[3], kRule);
    // 5 + 30 + 10 + 29 + 5 = 79. The name leaves an odd number of blanks, 59, and the extra one
    // goes to the left.
    EXPECT_EQ(banner[1],
              "=====" + std::string(30, ' ') + "Velmorinth" + std::string(29, ' ') + "=====");
    // The credit takes the 25 columns from 27 to 51, with 22 blanks and five signs on either side.
    // Only its place is checked: the last expectation wants a character other than a blank in its
    // first column.
    EXPECT_EQ(banner[2].substr(0, 27), "=====" + std::string(22, ' '));
    EXPECT_EQ(banner[2].substr(52), std::string(22, ' ') + "=====");
    EXPECT_EQ(banner[2].substr(27, 25).find_first_not_of(' '), 0u);
}

// The dot is looked for in the whole path, folders included, so "my.folder/letter" gets no
// extension. An empty path stays empty instead of becoming ".Txt".
TEST(SaveTargetPath, AddsTxtOnlyWhenThePathHasNoDotAtAll) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/u/letter", "/home/u/letter.Txt"},
        {"/home/u/letter.txt", "/home/u/letter.txt"},
        {"/home/u/my.folder/letter", "/home/u/my.folder/letter"},
        {"letter.", "letter."},
        {"", ""},
    };
    for (const auto& [chosen, expected] : cases) EXPECT_EQ(SaveTargetPath(chosen), expected);
}

TEST_F(PrintSaveTest, SavesAMessageWithHeaderAndTextLeavingControlLinesOut) {
    Select(0);
    SaveTo(target);

    ASSERT_FALSE(app.prompts.shown.empty());
    EXPECT_EQ(app.prompts.shown[0].kind, "save");
    EXPECT_EQ(app.prompts.shown[0].title, "Save message as");
    EXPECT_EQ(app.prompts.shown[0].text, "Text Files (*.Txt)|*.txt|All Files (*.*)|*.*");
    auto expected = AreaHeader();
    // A line with the character 1 further on is text; the 200-character line stays whole in
    // a file.
    for (const char* line : {"Hello", "", "ab\x01 further on"}) expected.push_back(line);
    expected.push_back(kLong);
    EXPECT_EQ(SplitCrLf(ReadFile(target)), expected);
    EXPECT_TRUE(app.prompts.Messages().empty());
    EXPECT_EQ(app.browser.progress, 10);
    ExpectCommandEnded();
}

// Two rows chosen: both messages, each with its header, one after the other.
TEST_F(PrintSaveTest, SavesEverySelectedMessageInListOrder) {
    // The selected row is the second one only, so finding both messages shows that the chosen rows
    // decide what is saved.
    Select(1);
    app.browser.list.chosen = {0, 1};
    SaveTo(target);
    const auto lines = SplitCrLf(ReadFile(target));
    const auto first = std::find(lines.begin(), lines.end(), "Subject:     Hello");
    const auto second = std::find(lines.begin(), lines.end(), "Date/Time:   23 Dec 26  11:00:00");
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    EXPECT_LT(first, second);
    // Both messages have the same subject, so it is this last line, the text of the second
    // message, that settles their order.
    EXPECT_EQ(lines.back(), "Second");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kRule), 6);  // two banners and two rules
}

// The 200 characters come out as pieces of 79, 79 and 42. The same line stays whole when it is
// saved to a file.
TEST_F(PrintSaveTest, PrintsLongLinesAsPiecesOf79) {
    Select(0);
    PrintListItem(ctx, printer);

    auto expected = AreaHeader();
    for (const char* line : {"Hello", "", "ab\x01 further on"}) expected.push_back(line);
    for (const auto& piece : {kLong.substr(0, 79), kLong.substr(79, 79), kLong.substr(158)})
        expected.push_back(piece);
    EXPECT_EQ(printer.lines, expected);
    EXPECT_EQ(printer.begun, 1);
    EXPECT_EQ(printer.ended, 1);
    EXPECT_EQ(app.browser.progress, 10);
    ExpectCommandEnded();
}

TEST_F(PrintSaveTest, PrintsTheMessagesOwnTextWithoutTheDoorsBlank) {
    Select(1);
    PrintListItem(ctx, printer);
    ASSERT_GE(printer.lines.size(), 2u);
    EXPECT_EQ(printer.lines.back(), "Second");
    // The text follows the rule directly, with no blank line between them and no blank in front of
    // "Second".
    EXPECT_EQ(printer.lines[printer.lines.size() - 2], kRule);
}

TEST_F(PrintSaveTest, TheAppendQuestionAppendsReplacesOrLeavesTheFile) {
    Select(1);
    struct Case {
        Answer answer;
        bool keepsOld;
        bool writes;
    };
    for (const Case c : {Case{Answer::Yes, true, true}, Case{Answer::No, false, true},
                         Case{Answer::Cancel, true, false}}) {
        {
            // Written anew for each answer, since the case before may have appended to the file or
            // replaced it. The inner block closes the stream, so the bytes are on disk before the
            // command looks at the file.
            std::ofstream old(target, std::ios::binary | std::ios::trunc);
            old << "OLD\r\n";
        }
        app.prompts.shown.clear();
        app.prompts.answers = {c.answer};
        SaveTo(target);

        ASSERT_EQ(app.prompts.Questions().size(), 1u);
        EXPECT_EQ(app.prompts.Questions()[0],
                  "Warning: the file already exists, do you want append this message to the "
                  "file?");
        // Entry 0 is the save dialog, so the question about the existing file is entry 1.
        EXPECT_EQ(app.prompts.shown[1].kind, "yesnocancel");
        EXPECT_EQ(app.prompts.shown[1].title, "Velmorinth");
        const std::string bytes = ReadFile(target);
        // True only when the file still begins with the old line. Together with the next check it
        // tells the cases apart: Yes has old and new, No only new, Cancel only old.
        EXPECT_EQ(bytes.rfind("OLD\r\n", 0) == 0, c.keepsOld);
        EXPECT_EQ(bytes.find("Packet Name: DEMO.MO1\r\n") != std::string::npos, c.writes);
        if (c.answer == Answer::Yes) {
            // The old text is 5 bytes long, and 79 signs with CR LF make 81, so the new banner
            // must start right behind it with nothing in between.
            EXPECT_EQ(bytes.substr(5, 81), kRule + "\r\n");
        }
        ExpectCommandEnded();
    }
}

TEST_F(PrintSaveTest, APathWithoutADotGetsTxtAndAFolderDotKeepsTheNameAsChosen) {
    Select(1);
    // Relies on the temporary folder's own path having no dot, as a dot anywhere in it would keep
    // .Txt from being added.
    const Outcome saved = SaveTo(app.temp.Path() / "letter");
    EXPECT_TRUE(saved.done);
    EXPECT_EQ(saved.file, app.temp.Path() / "letter.Txt");
    EXPECT_EQ(saved.notice, "Saved to " + (app.temp.Path() / "letter.Txt").string());
    EXPECT_TRUE(fs::exists(app.temp.Path() / "letter.Txt"));
    EXPECT_FALSE(fs::exists(app.temp.Path() / "letter"));

    const fs::path dotted = app.temp.Path() / "my.folder";
    fs::create_directories(dotted);
    SaveTo(dotted / "letter");
    EXPECT_TRUE(fs::exists(dotted / "letter"));
    EXPECT_FALSE(fs::exists(dotted / "letter.Txt"));
}

TEST_F(PrintSaveTest, CancelledDialogsDoNothing) {
    Select(0);
    // Runs twice so that a cancelled command is also seen to leave nothing behind that would
    // change the next one. No path is queued, which the save dialog reports as no file chosen.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(SaveListItem(ctx).done);  // no file chosen
        printer.accept = false;
        PrintListItem(ctx, printer);
    }
    EXPECT_TRUE(printer.lines.empty());
    // A job that was refused at Begin must not be ended.
    EXPECT_EQ(printer.ended, 0);
    EXPECT_TRUE(app.prompts.Questions().empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(app.browser.progress, 0);
    EXPECT_TRUE(app.events.browserEnabled);
}

TEST_F(PrintSaveTest, AFileThatCannotBeWrittenIsReported) {
    Select(0);
    // The name has a dot, so the path stays as chosen and can be looked for unchanged in the
    // message.
    const fs::path missing = app.temp.Path() / "no-such-folder" / "out.txt";
    SaveTo(missing);
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_NE(app.prompts.Messages()[0].find(missing.string()), std::string::npos);
    EXPECT_NE(app.prompts.Messages()[0].find("could not be written"), std::string::npos);
    ExpectCommandEnded();

    // A folder chosen as the file is no file either; it is reported before any question.
    app.prompts.shown.clear();
    // The dot in the folder's name matters: without it .Txt would be added and the save would go
    // to a new file beside the folder.
    const fs::path folder = app.temp.Path() / "folder.d";
    fs::create_directories(folder);
    SaveTo(folder);
    EXPECT_TRUE(app.prompts.Questions().empty());
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
}

TEST_F(PrintSaveTest, PersonalMessagesTakeTheAreaFromTheInfCopyAndTrimTheSenderOnPaper) {
    ListArea("");
    for (std::size_t i = 0; i < app.browser.list.Size(); ++i) {
        Row row = app.browser.list.RowAt(i);
        // Rows of the personal listing carry the area number in front of the other columns. The
        // header must show the title that belongs to "012", and the blanks around the sender are
        // there to be trimmed or kept.
        row.sub = {"012", "  Ann Writer  ", "John Reader", "Hello"};
        app.browser.list.SetRow(i, row);
    }
    Select(1);
    PrintListItem(ctx, printer);
    // Four banner lines and seven header lines, so the indexes below are safe to read: 4 is the
    // packet name, 5 the area and 10 the rule.
    ASSERT_GE(printer.lines.size(), 11u);
    EXPECT_EQ(printer.lines[5], "Area Name:   General Chat");
    EXPECT_EQ(printer.lines[6], "From:        Ann Writer");
    EXPECT_EQ(printer.lines[7], "To:          John Reader");
    EXPECT_EQ(printer.lines[9], "Date/Time:   23 Dec 26  11:00:00");

    SaveTo(target);
    const auto saved = SplitCrLf(ReadFile(target));
    ASSERT_GE(saved.size(), 7u);
    // In a file the sender keeps its blanks: eight after the label, then its own two in front and
    // two behind.
    EXPECT_EQ(saved[6], "From:          Ann Writer  ");
}

class OutboxPrintTest : public PrintSaveTest {
  protected:
    // The local time expected in the header, one hour into a day.
    static constexpr long long kWritten = 86400LL * 20000 + 3600;

    void SetUp() override {
        // Must come first, since it unpacks the packet and fills the list and tree that are
        // changed below.
        PrintSaveTest::SetUp();
        WriteBytes(app.folder.Out() / "00001.msg",
                   "Hi Ann\r\n\r\n\x01PID: x\r\n" + kLong + "\r\n... Tag\r\n");
        OutboxRef key;
        key.zone = 2;
        key.net = 332;
        key.node = 7;
        app.clock.zoneOffset = -3600;  // an hour behind UTC
        // With the clock's offset of -3600 this turns back into kWritten, so a header that shows
        // the time without converting it is an hour off and fails.
        key.date = kWritten + 3600;    // UTC
        key.recordNumber = " 1";
        key.fileName = "00001.msg";
        Row row;
        row.key = "0.5";
        row.ref = key;
        row.text = " 1";
        // Area, recipient and subject. The row has no sender, so the name after "From:" has to
        // come from elsewhere.
        row.sub = {"General Chat", "Ann Writer", "Re: Hello"};
        row.kind = RowKind::Outbox;
        app.browser.list.Clear();
        app.browser.list.AddRow(row);
        app.browser.tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        app.browser.tree.selectedKey = "DEMO:outbox";
        Select(0);
    }
};

// The control line in the reply file is left out, while the tagline is printed like other text.
TEST_F(OutboxPrintTest, PrintsAnEmptyPacketNameTheUserAndTheCreationTime) {
    PrintListItem(ctx, printer);
    auto expected =
        Listing({"Packet Name: ", "Area Name:   General Chat", "From:        John Reader",
                 "To:          Ann Writer", "Subject:     Re: Hello",
                 "Date/Time:   " + app.clock.GeneralDateTime(kWritten), kRule, "Hi Ann", ""});
    for (const auto& piece : {kLong.substr(0, 79), kLong.substr(79, 79), kLong.substr(158)})
        expected.push_back(piece);
    expected.push_back("... Tag");
    EXPECT_EQ(printer.lines, expected);
    ExpectCommandEnded();
}

TEST_F(OutboxPrintTest, AMissingReplyFileLeavesTheHeaderAndEndsQuietly) {
    fs::remove(app.folder.Out() / "00001.msg");
    SaveTo(target);
    const auto saved = SplitCrLf(ReadFile(target));
    // Four banner lines and seven header lines, with the rule as the last, and no text after it.
    ASSERT_EQ(saved.size(), 11u);
    EXPECT_EQ(saved.back(), kRule);
    EXPECT_TRUE(app.prompts.Messages().empty());
    ExpectCommandEnded();
}

class NewFilesPrintTest : public PrintSaveTest {
  protected:
    void SetUp() override {
        PrintSaveTest::SetUp();
        app.browser.tree.Add(packet, packet + ":Files", "New Files", NodeKind::NewFiles);
        app.browser.tree.selectedKey = packet + ":Files";
        // No row is selected, because the list of new files belongs to the node and must not
        // depend on a row.
        app.browser.list.selected = -1;
    }
    std::vector<std::string> Header() {
        return Listing({"Packet Name: DEMO.MO1", "Printed for: John Reader",
                        "Date/Time:   " + app.clock.GeneralDateTime(app.clock.now), kRule});
    }
};

// The two empty lines are dropped, and a lone LF ends a line just as CR LF does. The long line
// stays whole in the file and is cut in three on paper.
TEST_F(NewFilesPrintTest, WritesTheListWithoutEmptyLines) {
    SaveTo(target);
    auto expected = Header();
    for (const auto& line :
         {std::string("FILES.ZIP  List of files"), kLong, std::string("LAST.ARC   Last")})
        expected.push_back(line);
    EXPECT_EQ(SplitCrLf(ReadFile(target)), expected);

    PrintListItem(ctx, printer);
    expected = Header();
    for (const auto& line :
         {std::string("FILES.ZIP  List of files"), kLong.substr(0, 79), kLong.substr(79, 79),
          kLong.substr(158), std::string("LAST.ARC   Last")})
        expected.push_back(line);
    EXPECT_EQ(printer.lines, expected);
    EXPECT_EQ(app.browser.progress, 10);
}

// The commands still run from start to end here: saving creates an empty file or leaves an
// existing one as it was, without a banner, and printing begins and ends a job without lines.
TEST_F(PrintSaveTest, TheAddressBookHasNothingToPrintOrSave) {
    app.browser.tree.Add("DEMO", "DEMO:book", "Address Book", NodeKind::AddressBook);
    app.browser.tree.selectedKey = "DEMO:book";
    SaveTo(target);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadFile(target), "");

    {
        std::ofstream old(target, std::ios::binary | std::ios::trunc);
        old << "OLD\r\n";
    }
    // Even the answer to append adds no bytes, so the old line must be all there is.
    app.prompts.answers = {Answer::Yes};
    SaveTo(target);
    EXPECT_EQ(ReadFile(target), "OLD\r\n");

    PrintListItem(ctx, printer);
    EXPECT_TRUE(printer.lines.empty());
    EXPECT_EQ(printer.ended, 1);
    EXPECT_TRUE(app.prompts.Messages().empty());
    ExpectCommandEnded();
}

}  // namespace
}  // namespace vm::testing
