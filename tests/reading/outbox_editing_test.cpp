#include "reading/outbox_editing.h"

#include <gtest/gtest.h>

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
    OutboxKey key;
    key.recordNumber = " 1";
    key.fileName = fileName;
    Row row;
    row.key = FormatOutboxKey("0.5", key);
    row.text = " 1";
    row.kind = RowKind::Outbox;
    app.browser.list.AddRow(row);
    app.browser.list.selected = 0;
}

// A waiting message as other readers and doors leave them: a CHRS line, trailing blanks, a
// lone LF and a lone CR, the byte 0xFF (a letter in CP437), a quote longer than the pane's
// line, a tagline, a Via line at the end and no line end after the last line.
const std::string kOtherReadersText = std::string("\x01") + "CHRS: IBMPC 2\r\n" +
                                      "Hello   \r\n" + "lone LF\n" + "lone CR\r" +
                                      " JR> " + std::string(100, 'q') + "\r\n" +
                                      "byte \xFF here\r\n" + "... my tagline\r\n" +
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
        ASSERT_TRUE(EditMode(app.ctx));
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

// A waiting message of control lines alone, typed into in the extended view: they stay first.
TEST(EditedMessageFile, ControlLinesAloneStayInFrontOfTheTypedText) {
    const std::string file = "\x01" "CHRS: IBMPC 2\r\n\x01MSGID: 1:2/3 4\r\n";
    EXPECT_EQ(EditedMessageFile(file, "", true, false), file);
    EXPECT_EQ(EditedMessageFile(file, "typed\n", true, false), file + "typed\r\n");
}

TEST(ConfirmSaveModifiedReply, SavesIntoTheMessageBeingEditedUnlessTheAnswerIsNo) {
    for (Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
        const bool saves = answer != Answer::No;
        TestApp app;
        WriteFileAtomically(app.folder.Out() / "00002.msg", "old\r\n");
        AddOutboxRow(app, "00002.msg");
        EnterEditMode(app.ctx);
        app.browser.curMsg = "00002.msg";
        app.messagePane.plain = "typed\nmore";
        app.browser.replyModified = true;
        app.prompts.answers = {answer};

        EXPECT_EQ(ConfirmSaveModifiedReply(app.ctx), saves);
        EXPECT_EQ(app.prompts.Questions(),
                  std::vector<std::string>{"Reply modified. Do you want save it?"});
        EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");
        EXPECT_EQ(app.prompts.shown[0].icon, Icon::None);
        EXPECT_EQ(*ReadWholeFile(app.folder.Out() / "00002.msg"),
                  saves ? "typed\r\nmore\r\n" : "old\r\n");
        EXPECT_FALSE(app.browser.replyModified);
    }
}

TEST(ConfirmSaveModifiedReply, AsksNothingOutsideEditMode) {
    TestApp app;
    app.browser.replyModified = true;
    EXPECT_FALSE(ConfirmSaveModifiedReply(app.ctx));
    EXPECT_TRUE(app.prompts.shown.empty());
    EXPECT_FALSE(app.browser.replyModified);
}

TEST(ToggleBodyEditing, SwitchesThePaneAndTheTick) {
    TestApp app;
    AddOutboxRow(app, "00001.msg");
    ToggleBodyEditing(app.ctx);
    EXPECT_TRUE(EditMode(app.ctx));
    EXPECT_FALSE(app.messagePane.readOnly);
    ToggleBodyEditing(app.ctx);
    EXPECT_FALSE(EditMode(app.ctx));
    EXPECT_TRUE(app.messagePane.readOnly);
}

TEST(SaveEditedReply, WritesTheFileOfTheSelectedRowAndRefusesOtherNames) {
    TestApp app;
    AddOutboxRow(app, "00003.msg");
    EnterEditMode(app.ctx);
    app.messagePane.plain = "body";
    app.browser.replyModified = true;
    EXPECT_TRUE(SaveEditedReply(app.ctx));
    EXPECT_EQ(*ReadWholeFile(app.folder.Out() / "00003.msg"), "body\r\n");
    EXPECT_FALSE(app.browser.replyModified);
    EXPECT_TRUE(EditMode(app.ctx));

    TestApp hostile;
    AddOutboxRow(hostile, "../evil.msg");
    hostile.messagePane.plain = "x";
    EXPECT_FALSE(SaveEditedReply(hostile.ctx));
    EXPECT_FALSE(std::filesystem::exists(hostile.folder.Root() / "evil.msg"));
}

}  // namespace
}  // namespace vm
