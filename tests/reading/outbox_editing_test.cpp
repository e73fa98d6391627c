/*
 * Checks the path of a reply's text from the message pane to its file in the out folder. The key
 * of the selected outbox row names the file, MessageFileText gives the form the lines take on
 * disk, and SaveEditedReply and ConfirmSaveModifiedReply write them. The replyModified flag marks
 * an edit still to be saved, and outside edit mode no question is asked about it.
 */
#include "reading/outbox_editing.h"

#include <gtest/gtest.h>

#include "model/keys.h"
#include "store/files.h"
#include "support/fakes.h"

namespace vm {
namespace {

using testing::TestApp;

// Selects row 0 each time, so it fits an app whose list holds just this one row.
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

TEST(MessageFileText, EveryLineEndsInCrLf) {
    EXPECT_EQ(MessageFileText("a\nb"), "a\r\nb\r\n");
    EXPECT_EQ(MessageFileText("a\r\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(MessageFileText(""), "");
    // The pane adds a blank after each quoted line it shows: saved again and again, such a
    // line keeps one.
    EXPECT_EQ(MessageFileText("AB> quoted   \n... tag \nplain"),
              "AB> quoted \r\n... tag \r\nplain\r\n");
    EXPECT_EQ(MessageFileText(MessageFileText("AB> quoted \n")), "AB> quoted \r\n");
}

// Cancel: nobody answered, the program is being ended; the edit is kept as at any close.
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
        // The flag is cleared for all three answers, No included, so the same edit does not raise
        // the question again.
        EXPECT_FALSE(app.browser.replyModified);
    }
}

TEST(ConfirmSaveModifiedReply, AsksNothingOutsideEditMode) {
    TestApp app;
    app.browser.replyModified = true;
    EXPECT_FALSE(ConfirmSaveModifiedReply(app.ctx));
    EXPECT_TRUE(app.prompts.shown.empty());
    // A flag left over outside edit mode is dropped without a question, and the result says that
    // nothing was saved.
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
    // The pane's readOnly is the reverse of edit mode, and the toggle has to change both together.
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
    // Saving does not end the editing: the flag is cleared, but the pane stays open for more
    // typing.
    EXPECT_TRUE(EditMode(app.ctx));

    TestApp hostile;
    // This name climbs out of the reply folder. The save has to return false and leave no evil.msg
    // in the root folder.
    AddOutboxRow(hostile, "../evil.msg");
    hostile.messagePane.plain = "x";
    EXPECT_FALSE(SaveEditedReply(hostile.ctx));
    EXPECT_FALSE(std::filesystem::exists(hostile.folder.Root() / "evil.msg"));
}

}  // namespace
}  // namespace vm
