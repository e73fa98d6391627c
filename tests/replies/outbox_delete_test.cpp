/*
 * Checks that deleting waiting messages takes just their records out of DEMO.upl and their .msg
 * files out of the folder, and that RewriteUplFile changes one record in place. The fixture writes
 * reply files to the Out folder and lists them through OpenNode, so the rows come from what is on
 * disk. A delete test then sets the rows and queues the answers before it runs the command, and
 * compares the files and the list afterwards. The byte offsets rest on a 256-byte header followed
 * by records of 320 bytes: the second record starts at 256 + 320 = 576, the third at 256 + 640 =
 * 896.
 */
#include "replies/outbox_delete.h"

#include <gtest/gtest.h>

#include "formats/codecs.h"
#include "reading/outbox_editing.h"
#include "session/refresh.h"
#include "session/session.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TestApp;

// The OutBox of BBS "DEMO" listed with the given waiting messages.
struct DeleteTest : ::testing::Test {
    TestApp app;
    testing::ReplySpec replies;

    // The order of the recipients gives the file names: the first gets 00001.msg, the next
    // 00002.msg. Each body is the recipient's name and a line end, which lets a test recognise a
    // message by its text. The specs add up in the fixture, so a second call would write the
    // earlier recipients again.
    void Outbox(const std::vector<std::string>& recipients, bool pdq = false) {
        for (const auto& to : recipients)
            replies.replies.push_back(
                {"John", to, "Subj", "CHAT", 0x20, 0, 0, 0, 0, 0, 1000, "", to + "\r\n"});
        if (pdq) replies.pdqEchoTags = {"CHAT"};
        testing::WriteReplyFiles(replies, app.folder.Out());
        List();
    }

    // Builds the tree anew and opens the outbox node, so it can be called again after a test has
    // changed DEMO.upl by hand. Parents are added before their children.
    void List() {
        app.browser.openPacketMarker = "DEMO.mik";
        app.browser.outbox.owner = "DEMO";
        auto& tree = app.browser.tree;
        tree.Clear();
        tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
        tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
        tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        tree.selectedKey = "DEMO:outbox";
        OpenNode(app.ctx, "DEMO:outbox");
    }

    // A missing file reads as an empty string; slicing that at a record offset throws and so fails
    // the test.
    std::string Upl() { return ReadWholeFile(app.folder.Out() / "DEMO.upl").value_or(""); }
    std::vector<std::string> OutFiles() { return ListFiles(app.folder.Out()); }
};

TEST_F(DeleteTest, DeletingTheSecondOfThreeKeepsTheOthersInOrder) {
    Outbox({"One", "Two", "Three"});
    const std::string before = Upl();
    app.browser.list.selected = 1;
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);

    EXPECT_EQ(app.prompts.Questions(), std::vector<std::string>{"Delete current message?"});
    // Bytes 576 to 895, the second record, are cut out; header, first and third record stay byte
    // for byte.
    EXPECT_EQ(Upl(), before.substr(0, 256 + 320) + before.substr(256 + 640));
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "00003.msg", "DEMO.upl"}));
    EXPECT_EQ(app.browser.list.Size(), 2u);
    // The number freed by 00002.msg is not used again: the next name follows the highest one left.
    EXPECT_EQ(NextMessageFileNameIn(app.folder.Out()), "00004.msg");
}

// Several rows chosen: one question for all; the rest wait as they were. All of them chosen:
// the outbox is empty but for its area changes.
TEST_F(DeleteTest, SeveralSelectedGoWithOneQuestion) {
    Outbox({"One", "Two", "Three", "Four"}, /*pdq=*/true);
    const std::string before = Upl();
    app.browser.list.selected = 1;
    app.browser.list.chosen = {1, 3};
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    EXPECT_EQ(app.prompts.Questions(), std::vector<std::string>{"Delete the 2 selected messages?"});
    // Rows count from 0, so rows 1 and 3 are the second and fourth records. The first and third
    // remain.
    EXPECT_EQ(Upl(), before.substr(0, 256 + 320) + before.substr(256 + 640, 320));
    EXPECT_EQ(OutFiles(),
              (std::vector<std::string>{"00001.msg", "00003.msg", "DEMO.pdq", "DEMO.upl"}));
    ASSERT_EQ(app.browser.list.Size(), 2u);

    app.browser.list.selected = 0;
    app.browser.list.chosen = {0, 1};
    app.prompts.answers = {Answer::No, Answer::Yes};
    DeleteWaitingMessage(app.ctx);  // No: nothing goes
    EXPECT_EQ(app.browser.list.Size(), 2u);
    // Chosen anew, so the second call does not depend on what the refused one left of the choice.
    app.browser.list.chosen = {0, 1};
    DeleteWaitingMessage(app.ctx);
    // The record file goes along with its last record.
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"DEMO.pdq"});
    EXPECT_TRUE(app.browser.list.Empty());
}

TEST_F(DeleteTest, DeletingTheOnlyMessageKeepsTheAreaChanges) {
    Outbox({"One"}, /*pdq=*/true);
    ASSERT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "DEMO.pdq", "DEMO.upl"}));
    app.browser.list.selected = 0;
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"DEMO.pdq"});
    EXPECT_TRUE(app.browser.list.Empty());
}

TEST_F(DeleteTest, NoChangesNothing) {
    Outbox({"One", "Two"});
    const std::string before = Upl();
    app.browser.list.selected = 0;
    app.prompts.answers = {Answer::No};
    DeleteWaitingMessage(app.ctx);
    // A plain Yes/No box titled with the program's name.
    ASSERT_EQ(app.prompts.shown.size(), 1u);
    EXPECT_EQ(app.prompts.shown[0].text, "Delete current message?");
    EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");
    EXPECT_EQ(app.prompts.shown[0].icon, Icon::None);
    EXPECT_EQ(Upl(), before);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "00002.msg", "DEMO.upl"}));
}

TEST_F(DeleteTest, DeletingTheMessageBeingEditedDoesNotBringItBack) {
    Outbox({"One", "Two"});
    app.browser.list.selected = 1;
    EnterEditMode(app.ctx.browser, app.ctx.messagePane);
    app.browser.shownReplyFile = "00002.msg";
    app.messagePane.plain = "typed";
    app.browser.replyModified = true;
    app.prompts.answers = {Answer::Yes, Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    // Had the typed text been saved after the deletion, 00002.msg would be listed here again.
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "DEMO.upl"}));
}

TEST_F(DeleteTest, RecordsNamingNoMessageFileAreNeverTouched) {
    // A record file from elsewhere whose second record names a file outside the outbox.
    Outbox({"One", "Two", "Three"});
    std::string upl = Upl();
    UplRecord hostile = ParseUplRecord(std::string_view(upl).substr(256 + 320, 320));
    hostile.fileName = "../Data/a.inf";
    // The record is replaced in place, which leaves the third one at 256 + 640.
    upl.replace(256 + 320, 320, SerializeUplRecord(hostile));
    ASSERT_TRUE(WriteFileAtomically(app.folder.Out() / "DEMO.upl", upl));
    ASSERT_TRUE(WriteFileAtomically(app.folder.Data() / "a.inf", "keep"));
    List();
    // The hostile record is not listed, so no command can reach it; the user is told once.
    ASSERT_EQ(app.browser.list.Size(), 2u);
    ASSERT_EQ(app.prompts.Messages().size(), 1u);

    // Row 1 is the third record here, since the second has no row: row and record numbers differ.
    app.browser.list.selected = 1;  // "Three"
    app.prompts.answers = {Answer::Yes};
    DeleteWaitingMessage(app.ctx);
    EXPECT_EQ(app.prompts.Messages().size(), 2u);  // told once more, for this rewrite
    // Only the third record is cut off; the unlisted second one stays as it was.
    EXPECT_EQ(Upl(), upl.substr(0, 256 + 640));
    EXPECT_EQ(*ReadWholeFile(app.folder.Data() / "a.inf"), "keep");
    EXPECT_FALSE(ExistsNoCase(app.folder.Out(), "00003.msg"));
}

TEST_F(DeleteTest, RewriteReplacesTheRecordOfTheNameOnly) {
    Outbox({"One", "Two"});
    const std::string before = Upl();
    // Only two fields are set, so the date compared below has to come from the record on disk.
    UplRecord r;
    r.to = "Changed";
    r.fileName = "00001.msg";
    ASSERT_TRUE(RewriteUplFile(app.ctx, "DEMO", "00001.msg", r));
    const std::string after = Upl();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 256), before.substr(0, 256));
    EXPECT_EQ(after.substr(256 + 320), before.substr(256 + 320));
    const UplRecord edited = ParseUplRecord(std::string_view(after).substr(256, 320));
    const UplRecord old = ParseUplRecord(std::string_view(before).substr(256, 320));
    EXPECT_EQ(FieldText(edited.to), "Changed");
    EXPECT_EQ(edited.date, old.date);  // a field the header edit does not touch
    EXPECT_EQ(*ReadWholeFile(app.folder.Out() / "00001.msg"), "One\r\n");
    // A name that no record carries gives false and leaves the file unchanged.
    EXPECT_FALSE(RewriteUplFile(app.ctx, "DEMO", "00009.msg", r));
    EXPECT_EQ(Upl(), after);
}

}  // namespace
}  // namespace vm
