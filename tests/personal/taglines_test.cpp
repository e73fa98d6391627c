// The tagline archive, the editor's and the chooser's form models, and the tagline paragraph
// added to the reply being edited.
#include "personal/taglines.h"

#include <gtest/gtest.h>

#include <fstream>

#include "reading/rtf_reader.h"
#include "support/fakes.h"

namespace vm {
namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(TaglineArchive, QuotesInsideATaglineSurviveAndOddLinesAreSkipped) {
    const std::vector<std::string> taglines{"He said \"hi\"", "\"", "Plain one"};
    const std::string bytes = WriteTaglines(taglines);
    // Inner quotes are not escaped: each tagline is just wrapped in a pair and ended by CR LF. The
    // reader must therefore strip only the first and last quote of a line, so a line of three
    // quotes gives back a single one.
    EXPECT_EQ(bytes, "\"He said \"hi\"\"\r\n\"\"\"\r\n\"Plain one\"\r\n");
    EXPECT_EQ(ReadTaglines(bytes), taglines);

    // A hand-written empty tagline, a line too short to be quoted, a last line without CR LF.
    EXPECT_EQ(ReadTaglines("\"\"\r\n\"One\"\r\nx\r\n\r\n\"Two\""),
              (std::vector<std::string>{"One", "Two"}));
    // Empty taglines are dropped on writing, so items left blank in the editor never reach the
    // file.
    EXPECT_EQ(WriteTaglines({"", "A", ""}), "\"A\"\r\n");
}

struct TaglineEditor : ::testing::Test {
    testing::TestApp app;
    fs::path Archive() const { return app.root / "Data" / "tag.vmr"; }
};

TEST_F(TaglineEditor, ListIsSortedWithoutRegardToCaseAndAMissingFileGivesTheStarters) {
    TaglineEditorForm first;
    first.Load(app.ctx);
    EXPECT_EQ(first.list.Items().size(), StarterTaglines().size());
    // An archive the user emptied stays empty.
    WriteFile(Archive(), "");
    TaglineEditorForm emptied;
    emptied.Load(app.ctx);
    EXPECT_TRUE(emptied.list.Items().empty());

    WriteFile(Archive(), "\"banana\"\r\n\"Cherry\"\r\n\"apple\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    EXPECT_EQ(form.list.Items(), (std::vector<std::string>{"apple", "banana", "Cherry"}));
    EXPECT_FALSE(form.deleteEnabled);
}

TEST_F(TaglineEditor, TypingGoesIntoTheSelectedItemInPlaceAndWaitsForNewWithoutOne) {
    WriteFile(Archive(), "\"apple\"\r\n\"banana\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.TextChanged("typed");
    EXPECT_EQ(form.current, "typed");  // kept in the box, in no item yet
    EXPECT_EQ(form.list.Items(), (std::vector<std::string>{"apple", "banana"}));

    form.Click(0);
    EXPECT_EQ(form.current, "apple");
    EXPECT_TRUE(form.deleteEnabled);
    form.TextChanged("zebra " + std::string(80, 'z'));
    EXPECT_EQ(form.current.size(), kTaglineLimit);
    EXPECT_EQ(form.list.Items()[0], form.current);  // stays first until loaded again
    ASSERT_TRUE(form.Ok(app.ctx));
    EXPECT_EQ(ReadFile(Archive()), "\"" + form.current + "\"\r\n\"banana\"\r\n");
}

// Only typing is limited: a tagline of the archive longer than the box takes is selected,
// shown and written back whole, and typing into it may shorten it but not lengthen it.
TEST_F(TaglineEditor, ALongTaglineOfTheArchiveStaysWhole) {
    const std::string longOne = "A tagline another reader kept, " + std::string(60, 'x') + " end";
    // Guards the premise: were the limit raised to 95 or more, the rest of the test would prove
    // nothing.
    ASSERT_GT(longOne.size(), kTaglineLimit);
    WriteFile(Archive(), "\"" + longOne + "\"\r\n\"short\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.Click(0);
    EXPECT_EQ(form.current, longOne);
    // Moving the selection away and back must not pass the stored text through the typing limit.
    form.Click(1);
    form.Click(0);
    ASSERT_TRUE(form.Ok(app.ctx));
    EXPECT_EQ(ReadFile(Archive()), "\"" + longOne + "\"\r\n\"short\"\r\n");

    struct Case {
        std::string typed, kept;
    };
    const std::string shorter = longOne.substr(0, longOne.size() - 1);
    // The stored tagline has 95 characters. Typing 96 is refused and the old text stays; 94 is
    // accepted though still above the limit; an edit that keeps the length at 95 or below is
    // accepted too, wherever in the text it is made.
    for (const Case& c : {Case{longOne + "!", longOne}, Case{shorter, shorter},
                          Case{"x" + shorter, "x" + shorter}}) {
        // Loading again brings the untouched tagline back from the archive, so no case builds on
        // the one before.
        form.Load(app.ctx);
        form.Click(0);
        form.TextChanged(c.typed);
        EXPECT_EQ(form.current, c.kept) << c.typed;
        EXPECT_EQ(form.list.Items()[0], c.kept);
    }
}

// What was typed before "&New" becomes the new tagline instead of being lost.
TEST_F(TaglineEditor, TextTypedBeforeNewBecomesTheNewTagline) {
    WriteFile(Archive(), "\"apple\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.TextChanged("A tagline typed first");
    form.New();
    EXPECT_EQ(form.list.Items(), (std::vector<std::string>{"A tagline typed first", "apple"}));
    EXPECT_EQ(form.selected, 0);
    EXPECT_EQ(form.current, "A tagline typed first");
    form.New();  // with an item selected, "&New" opens an empty one
    EXPECT_EQ(form.list.Items().front(), "");
}

// "Random Tagline" takes the tagline its chance picks, and none from an empty archive.
TEST_F(TaglineEditor, ARandomTaglineIsOneOfTheArchive) {
    WriteFile(Archive(), "\"apple\"\r\n\"banana\"\r\n\"cherry\"\r\n");
    TaglineChooserForm form;
    form.Load(app.ctx);
    std::size_t asked = 0;
    ASSERT_TRUE(ChooseRandomTagline(form, [&](std::size_t n) {
        asked = n;
        return std::size_t{4};  // past the end: taken modulo the count
    }));
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(form.selected, 1);
    WriteFile(Archive(), "");
    form.Load(app.ctx);
    EXPECT_FALSE(ChooseRandomTagline(form, [](std::size_t) { return std::size_t{0}; }));
    EXPECT_EQ(form.selected, -1);
}

TEST_F(TaglineEditor, NewTwiceWritesNothingAndDeleteDisablesItself) {
    WriteFile(Archive(), "\"keep\"\r\n\"drop\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.New();
    form.New();
    // Each New puts an empty item at the top and selects it. Two of them on a list of two give
    // four items: "", "", "drop", "keep".
    EXPECT_EQ(form.selected, 0);
    EXPECT_EQ(form.current, "");
    EXPECT_EQ(form.list.Items().size(), 4u);

    form.Click(2);  // "drop"
    form.Delete();
    EXPECT_FALSE(form.deleteEnabled);
    EXPECT_EQ(form.selected, -1);
    form.Delete();  // nothing selected: nothing removed
    // The second Delete finds no selection and must not take a neighbour of the removed item.
    EXPECT_EQ(form.list.Items(), (std::vector<std::string>{"", "", "keep"}));
    ASSERT_TRUE(form.Ok(app.ctx));
    // Both empty items are still in the list here but are left out of the file.
    EXPECT_EQ(ReadFile(Archive()), "\"keep\"\r\n");
}

TEST_F(TaglineEditor, NewAfterAnItemWasEmptiedStillOpensAnEmptyItemAtTheTop) {
    WriteFile(Archive(), "\"alpha\"\r\n\"beta\"\r\n");
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.Click(1);
    form.TextChanged("");  // "beta" emptied in place: the list is no longer sorted
    // A New that searched for its place in sorted order could go wrong in a list that holds
    // "alpha", "". The text typed next shows where the item went: "gamma" must be at index 0.
    form.New();
    form.TextChanged("gamma");
    EXPECT_EQ(form.list.Items(), (std::vector<std::string>{"gamma", "alpha", ""}));
}

TEST_F(TaglineEditor, CancelLeavesTheArchiveAndOkCreatesIt) {
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.New();
    form.TextChanged("first");
    EXPECT_FALSE(fs::exists(Archive()));  // nothing is written before OK
    ASSERT_TRUE(form.Ok(app.ctx));
    // The new archive holds the starters as well as the tagline written.
    const std::string archive = ReadFile(Archive());
    EXPECT_NE(archive.find("\"first\"\r\n"), std::string::npos) << archive;
    for (const std::string& starter : StarterTaglines())
        EXPECT_NE(archive.find("\"" + starter + "\"\r\n"), std::string::npos) << starter;
    EXPECT_EQ(ReadTaglines(archive).size(), StarterTaglines().size() + 1);
}

// The last paragraph of the pane's document after the chooser's OK.
RtfParagraph LastParagraph(const std::string& rtf) {
    // The document is local, so the paragraph is returned by value. Without paragraphs a default
    // one comes back, which callers notice by its empty runs.
    const RtfDocument doc = ParseRtf(rtf);
    return doc.paragraphs.empty() ? RtfParagraph{} : doc.paragraphs.back();
}

TEST(AppendTaglineToRtf, AddsABoldParagraphAtTheEndAndReturnsToPlainText) {
    const std::string reply =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\n\\plain\\f0\\fs20 Hello}";
    // Braces and the backslash have meaning in RTF and must be escaped, or the tagline would open
    // or close groups. The byte 0xE8 is written as a hex escape.
    const std::string once = AppendTaglineToRtf(reply, "Tag {one} \\ \xe8");
    // The new paragraph goes before the brace that closes the document; text after that brace
    // would lie outside it. The closing \plain ends the bold, so whatever is typed next is not
    // part of the tagline's look.
    EXPECT_EQ(once,
              "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\n\\plain\\f0\\fs20 Hello"
              "\\par \\plain\\f6\\fs19\\b ... Tag \\{one\\} \\\\ \\'e8 \\plain\\f3\\fs20 }");
    const RtfParagraph tag = LastParagraph(once);
    ASSERT_FALSE(tag.runs.empty());
    EXPECT_EQ(tag.Text(), "... Tag {one} \\ \xe8 ");
    EXPECT_TRUE(tag.runs[0].bold);
    // RTF font sizes are in half points: 19 is 9.5 points.
    EXPECT_EQ(tag.runs[0].halfPoints, 19);

    // Appending to a result of the same function must find the closing brace again and leave the
    // first tagline as it was.
    const RtfDocument twice = ParseRtf(AppendTaglineToRtf(once, "Second"));
    ASSERT_EQ(twice.paragraphs.size(), 3u);
    EXPECT_EQ(twice.paragraphs[0].Text(), "Hello");
    EXPECT_EQ(twice.paragraphs[1].Text(), "... Tag {one} \\ \xe8 ");
    EXPECT_EQ(twice.paragraphs[2].Text(), "... Second ");
}

TEST(AddTaglineToMessage, AppendsTheChosenTaglineAndMarksTheReplyModified) {
    testing::TestApp app;
    WriteFile(app.root / "Data" / "tag.vmr", "\"Beta\"\r\n\"alpha\"\r\n");
    app.messagePane.rtf = "{\\rtf1 Text}";
    TaglineChooserForm form;
    form.Load(app.ctx);
    ASSERT_EQ(form.list.Items(), (std::vector<std::string>{"alpha", "Beta"}));
    EXPECT_EQ(form.selected, 0);  // the first is chosen, for Enter to insert at once

    std::string unwritable;
    form.selected = -1;
    AddTaglineToMessage(app.ctx.browser, app.ctx.messagePane, form,
                        unwritable);  // no choice: the message stays
    EXPECT_EQ(app.messagePane.rtf, "{\\rtf1 Text}");
    EXPECT_FALSE(app.browser.replyModified);

    form.selected = 1;
    AddTaglineToMessage(app.ctx.browser, app.ctx.messagePane, form, unwritable);
    EXPECT_EQ(app.messagePane.rtf,
              "{\\rtf1 Text\\par \\plain\\f6\\fs19\\b ... Beta \\plain\\f3\\fs20 }");
    EXPECT_TRUE(app.browser.replyModified);
    EXPECT_EQ(unwritable, "");
}

// Taglines serve every BBS: kept in UTF-8 (an older archive in CP437 read as such), each goes
// into a message in the page of that message, and a letter the page lacks is named.
// The archive is UTF-8: the quotes that go and the typing limit count characters, so a letter
// of several bytes is never cut in two.
TEST(Taglines, LettersOfSeveralBytesAreNeverCut) {
    EXPECT_EQ(ReadTaglines("\"Stra\xc3\x9f"
                           "e\"\r\n\xc3\xa9t\xc3\xa9\r\n"),
              (std::vector<std::string>{"Stra\xc3\x9f"
                                        "e",
                                        "t"}));
    testing::TestApp app;
    TaglineEditorForm form;
    form.Load(app.ctx);
    form.New();
    std::string typed;
    for (int i = 0; i < 80; ++i) typed += "\xc3\xa9";  // 80 letters, 160 bytes
    form.TextChanged(typed);
    EXPECT_EQ(form.current, typed.substr(0, 150));  // the first 75 letters
}

TEST(AddTaglineToMessage, TheTaglineGoesInInThePageOfTheMessage) {
    struct Case {
        const char* archive;
        const char* page;
        const char* inRtf;
        const char* unwritable;
    };
    for (const Case& c : {Case{"\"Se\xc3\xb1or Stra\xc3\x9f"
                               "e\"\r\n",
                               "LATIN-1",
                               "Se\\'f1or Stra\\'df"
                               "e",
                               ""},
                          Case{"\"Se\xc3\xb1or Stra\xc3\x9f"
                               "e\"\r\n",
                               "CP437",
                               "Se\\'a4or Stra\\'e1"
                               "e",
                               ""},
                          Case{"\"Se\xa4or Stra\xe1"
                               "e\"\r\n",
                               "LATIN-1",
                               "Se\\'f1or Stra\\'df"
                               "e",
                               ""},
                          Case{"\"\xe2\x82\xac 5\"\r\n", "CP437", "? 5", "\xe2\x82\xac"}}) {
        SCOPED_TRACE(std::string(c.page) + " " + c.archive);
        testing::TestApp app;
        WriteFile(app.root / "Data" / "tag.vmr", c.archive);
        app.messagePane.codePage = c.page;
        app.messagePane.rtf = "{\\rtf1 Text}";
        TaglineChooserForm form;
        form.Load(app.ctx);
        form.selected = 0;
        std::string unwritable;
        AddTaglineToMessage(app.ctx.browser, app.ctx.messagePane, form, unwritable);
        EXPECT_NE(app.messagePane.rtf.find(std::string("... ") + c.inRtf + " "), std::string::npos)
            << app.messagePane.rtf;
        EXPECT_EQ(unwritable, c.unwritable);
    }
}

}  // namespace
}  // namespace vm
