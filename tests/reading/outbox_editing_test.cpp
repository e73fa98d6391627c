#include "reading/outbox_editing.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "model/keys.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "store/files.h"
#include "support/fakes.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;

void AddOutboxRow(TestApp& app, const std::string& fileName) {
    OutboxRef key;
    key.recordNumber = " 1";
    key.fileName = fileName;
    Row row;
    row.key = "0." + fileName;
    row.ref = key;
    row.text = " 1";
    row.kind = RowKind::Outbox;
    app.browser.list.AddRow(row);
    app.browser.list.selected = static_cast<int>(app.browser.list.Size()) - 1;
}

// A waiting message as other readers and doors leave them: a CHRS line, trailing blanks, a
// lone LF and a lone CR, the byte 0xFF (a letter in CP437), a quote longer than the pane's
// line, a tagline, a Via line at the end and no line end after the last line.
const std::string kOtherReadersText = std::string("\x01") + "CHRS: IBMPC 2\r\n" + "Hello   \r\n" +
                                      "lone LF\n" + "lone CR\r" + " JR> " + std::string(100, 'q') +
                                      "\r\n" + "byte \xFF here\r\n" + "... my tagline\r\n" +
                                      "\x01Via 1:2/3 @20261231.120000\r\n" + "last";

// The message shown as the viewer shows it, then the pane's text as the user left it.
std::string ShownText(TestApp& app, bool extended) {
    app.window.viewExtended = extended;
    ShowListItem(app.ctx);
    return extended ? ParseRtf(app.messagePane.rtf).PlainText() : app.messagePane.plain;
}

TEST(SaveEditedReply, AnUntouchedTextKeepsEveryByteAndTheFile) {
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended view" : "text view");
        TestApp app;
        const fs::path file = app.folder.Out() / "00001.msg";
        ASSERT_TRUE(WriteFileAtomically(file, kOtherReadersText));
        AddOutboxRow(app, "00001.msg");
        app.messagePane.plain = ShownText(app, extended);
        ASSERT_TRUE(EditMode(app.ctx.browser));
        const auto written = fs::last_write_time(file);
        EXPECT_TRUE(SaveEditedReply(app.ctx));
        EXPECT_EQ(ReadWholeFile(file), kOtherReadersText);
        EXPECT_EQ(fs::last_write_time(file), written);
    }
}

TEST(SaveEditedReply, AnEditChangesOnlyWhatTheUserChanged) {
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended view" : "text view");
        TestApp app;
        const fs::path file = app.folder.Out() / "00001.msg";
        ASSERT_TRUE(WriteFileAtomically(file, kOtherReadersText));
        AddOutboxRow(app, "00001.msg");
        std::string text = ShownText(app, extended);
        text.replace(text.find("Hello"), 5, "Hello there");  // a line changed
        text.erase(text.find("lone LF"), 8);                 // a line removed
        text.insert(text.find("byte"), "typed   \n");        // a line added
        ASSERT_EQ(text.back(), '\n');
        text += "appended";
        app.messagePane.plain = text;
        EXPECT_TRUE(SaveEditedReply(app.ctx));
        EXPECT_EQ(ReadWholeFile(file),
                  std::string("\x01") + "CHRS: IBMPC 2\r\n" + "Hello there \r\n" + "lone CR\r" +
                      " JR> " + std::string(100, 'q') + "\r\n" + "typed \r\n" +
                      "byte \xFF here\r\n" + "... my tagline\r\n" +
                      "\x01Via 1:2/3 @20261231.120000\r\n" + "last\r\n" + "appended\r\n");
    }
}

// A long text edited at both ends (a forward with a line typed above and below it): every line
// between keeps its bytes, however many there are.
TEST(EditedMessageFile, ALongTextEditedAtBothEndsKeepsEveryLineBetween) {
    std::string file, shown;
    for (int i = 0; i < 5000; ++i) {
        file += "line " + std::to_string(i) + "   \r";  // lone CR ends, trailing blanks
        shown += "line " + std::to_string(i) + "   \n";
    }
    EXPECT_EQ(EditedMessageFile(file, "above\n" + shown + "below\n", false, false),
              "above\r\n" + file + "below\r\n");
}

// Lines removed and typed anywhere, at random: every line left keeps its bytes (its lone CR),
// the typed ones end in CR LF, each where it was put.
TEST(EditedMessageFile, RandomEditsKeepEveryLineLeftAlone) {
    std::srand(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::string> lines;  // "" marks a line typed
        const int count = std::rand() % 60;
        for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i) + " ");
        std::string file;
        for (const auto& l : lines) file += l + "\r";
        std::vector<std::pair<std::string, bool>> now;  // text, typed
        for (const auto& l : lines) now.emplace_back(l, false);
        for (int e = std::rand() % 8; e > 0; --e) {
            const std::size_t at = now.empty() ? 0 : std::rand() % (now.size() + 1);
            if (std::rand() % 2 && at < now.size())
                now.erase(now.begin() + static_cast<long>(at));
            else
                now.insert(now.begin() + static_cast<long>(at),
                           {"typed " + std::to_string(trial) + "." + std::to_string(e), true});
        }
        std::string shown, expected;
        for (const auto& [text, typed] : now) {
            shown += text + "\n";
            expected += text + (typed ? "\r\n" : "\r");
        }
        ASSERT_EQ(EditedMessageFile(file, shown, false, false), expected) << "trial " << trial;
    }
}

// A waiting message of control lines alone, typed into in the extended view: they stay first.
TEST(EditedMessageFile, ControlLinesAloneStayInFrontOfTheTypedText) {
    const std::string file =
        "\x01"
        "CHRS: IBMPC 2\r\n\x01MSGID: 1:2/3 4\r\n";
    EXPECT_EQ(EditedMessageFile(file, "", true, false), file);
    EXPECT_EQ(EditedMessageFile(file, "typed\n", true, false), file + "typed\r\n");
}

TEST(ConfirmSaveModifiedReply, YesAndNobodyAnsweringSaveNoDropsCancelStays) {
    struct Case {
        Answer answer;
        EditedReply result;
    };
    for (const Case c :
         {Case{Answer::Yes, EditedReply::Saved}, Case{Answer::No, EditedReply::Untouched},
          Case{Answer::Unanswered, EditedReply::Saved}, Case{Answer::Cancel, EditedReply::Stay}}) {
        TestApp app;
        WriteFileAtomically(app.folder.Out() / "00002.msg", "old\r\n");
        AddOutboxRow(app, "00001.msg");
        AddOutboxRow(app, "00002.msg");
        app.browser.list.selected = 1;
        EnterEditMode(app.ctx.browser, app.ctx.messagePane);
        app.browser.shownReplyFile = "00002.msg";
        app.messagePane.plain = "typed\nmore";
        app.browser.replyModified = true;
        app.browser.list.selected = 0;  // the user chose another row
        app.prompts.answers = {c.answer};

        EXPECT_EQ(ConfirmSaveModifiedReply(app.ctx), c.result);
        EXPECT_EQ(app.prompts.Questions(),
                  std::vector<std::string>{"Reply modified. Do you want save it?"});
        EXPECT_EQ(app.prompts.shown[0].kind, "yesnocancel");
        EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");
        EXPECT_EQ(app.prompts.shown[0].icon, Icon::None);
        EXPECT_EQ(*ReadWholeFile(app.folder.Out() / "00002.msg"),
                  c.result == EditedReply::Saved ? "typed\r\nmore\r\n" : "old\r\n");
        // Cancel: the edit, its mode and the reply's row are where the user left them.
        const bool stays = c.result == EditedReply::Stay;
        EXPECT_EQ(app.browser.replyModified, stays);
        EXPECT_TRUE(EditMode(app.browser));
        EXPECT_EQ(app.browser.list.selected, stays ? 1 : 0);
    }
}

TEST(ConfirmSaveModifiedReply, AsksNothingOutsideEditMode) {
    TestApp app;
    app.browser.replyModified = true;
    EXPECT_EQ(ConfirmSaveModifiedReply(app.ctx), EditedReply::Untouched);
    EXPECT_TRUE(app.prompts.shown.empty());
    EXPECT_FALSE(app.browser.replyModified);
}

TEST(ToggleBodyEditing, SwitchesThePaneAndTheTick) {
    TestApp app;
    AddOutboxRow(app, "00001.msg");
    ToggleBodyEditing(app.ctx);
    EXPECT_TRUE(EditMode(app.ctx.browser));
    EXPECT_FALSE(app.messagePane.readOnly);
    ToggleBodyEditing(app.ctx);
    EXPECT_FALSE(EditMode(app.ctx.browser));
    EXPECT_TRUE(app.messagePane.readOnly);
}

TEST(SaveEditedReply, WritesTheFileOfTheSelectedRowAndRefusesOtherNames) {
    TestApp app;
    AddOutboxRow(app, "00003.msg");
    EnterEditMode(app.ctx.browser, app.ctx.messagePane);
    app.messagePane.plain = "body";
    app.browser.replyModified = true;
    EXPECT_TRUE(SaveEditedReply(app.ctx));
    EXPECT_EQ(*ReadWholeFile(app.folder.Out() / "00003.msg"), "body\r\n");
    EXPECT_FALSE(app.browser.replyModified);
    EXPECT_TRUE(EditMode(app.ctx.browser));

    TestApp hostile;
    AddOutboxRow(hostile, "../evil.msg");
    hostile.messagePane.plain = "x";
    EXPECT_FALSE(SaveEditedReply(hostile.ctx));
    EXPECT_FALSE(std::filesystem::exists(hostile.folder.Root() / "evil.msg"));
}

}  // namespace
}  // namespace vm
