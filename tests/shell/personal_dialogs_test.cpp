// The address book, tagline and signature dialogs: their names, their wiring to the form models
// and what they leave on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <fstream>

#include "session/session.h"
#include "shell/book_dialog.h"
#include "shell/rich_text_pane.h"
#include "shell/signature_dialog.h"
#include "shell/tagline_dialogs.h"
#include "shell/user_list_dialog.h"
#include "support/fakes.h"

namespace vm::shell {
namespace {

// Binary mode keeps CR LF pairs as they are on disk, which the byte comparisons depend on. A file
// that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any previous content. The temporary stream closes at the end of the statement, so the
// bytes are on disk before a dialog reads them.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A missing widget is recorded as a failure but still returned as null; tests that keep the
// pointer stop on it with ASSERT_TRUE before using it.
template <typename T>
T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Supplies a tree in which the address book of the BBS "DEMO" is selected. That key is also the
// stem of the DEMO.abk file the tests read and write. The main window only serves as parent for
// the dialogs.
struct PersonalDialogs : ::testing::Test {
    vm::testing::TestApp app;
    QWidget mainWindow;

    PersonalDialogs() {
        // Has to come first: the reset tree provides the "MyComputer" node under which the BBS is
        // added.
        vm::ResetTree(app.ctx.browser.tree);
        app.browser.tree.Add("MyComputer", "DEMO", "Demo BBS", vm::NodeKind::Bbs);
        app.browser.tree.Add("DEMO", "DEMO:history", "Address Book", vm::NodeKind::AddressBook);
        app.browser.tree.selectedKey = "DEMO:history";
        app.browser.openPacketMarker = "DEMO.mik";
        mainWindow.resize(800, 600);
    }
    std::filesystem::path Data() const { return app.root / "Data"; }
};

TEST_F(PersonalDialogs, BookDialogWritesTheTypedEntryAndChecksTheAddressOnLeavingIt) {
    BookDialog dialog(app.ctx, *vm::OpenNewAddressBookEntry(app.ctx), &mainWindow);
    EXPECT_EQ(dialog.objectName(), "frmBook");
    EXPECT_EQ(dialog.windowTitle(), "Address Book - New Entry");
    auto* name = Child<QLineEdit>(dialog, "txtUserName");
    auto* address = Child<QLineEdit>(dialog, "txtAddress");
    auto* comments = Child<QPlainTextEdit>(dialog, "txtComments");
    ASSERT_TRUE(name && address && comments);
    EXPECT_EQ(name->maxLength(), 36);
    EXPECT_EQ(address->maxLength(), 15);
    ASSERT_TRUE(Child<QPushButton>(dialog, "cmdCancel"));

    // The address lacks its "/node" part, so it fails the check. The dialog is never shown, hence
    // the focus loss is sent by hand; the handler has finished when sendEvent returns, with the
    // message given and the box emptied.
    address->setText(QStringLiteral("1:234"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(address, &leave);
    EXPECT_EQ(app.prompts.Messages(),
              std::vector<std::string>{
                  "Invalid Fidonet Address. The form is zone:net/node[.point], e.g. 2:335/107."});
    EXPECT_EQ(address->text(), "");

    name->setText(QStringLiteral("Zoë"));
    address->setText(QStringLiteral("1:234/56"));
    comments->setPlainText(QStringLiteral("one\ntwo"));
    Child<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_TRUE(dialog.Saved());
    const std::string file = ReadFile(Data() / "DEMO.abk");
    // One record is 36 bytes of name, 15 of address and 200 of comments, 251 in all, so the fields
    // start at 0, 36 and 51. The size is asserted because substr throws when its start lies past
    // the end.
    ASSERT_EQ(file.size(), 251u);
    EXPECT_EQ(file.substr(0, 4), "Zo\x89 ");  // in the BBS's code page, CP437 by default
    EXPECT_EQ(file.substr(36, 9), "1:234/56 ");
    // The newline is stored as CR LF, making "one" and "two" 8 bytes; the ninth is the first
    // padding space.
    EXPECT_EQ(file.substr(51, 9), "one\r\ntwo ");
}

TEST_F(PersonalDialogs, BookDialogCommentsStopAtTheFieldWidth) {
    BookDialog dialog(app.ctx, *vm::OpenNewAddressBookEntry(app.ctx), &mainWindow);
    auto* comments = Child<QPlainTextEdit>(dialog, "txtComments");
    ASSERT_TRUE(comments);
    // The limit counts stored bytes, not characters shown. With 199 used, a newline (CR LF) would
    // make 201 and is refused, while the single "d" fits exactly at 200.
    comments->setPlainText(QString(199, QChar('c')));
    // Moves the insertion point behind the existing text, so that both inserts are tried at the
    // end.
    comments->moveCursor(QTextCursor::End);
    comments->insertPlainText(QStringLiteral("\n"));  // would need two bytes
    EXPECT_EQ(comments->toPlainText(), QString(199, QChar('c')));
    comments->insertPlainText(QStringLiteral("d"));
    EXPECT_EQ(comments->toPlainText().size(), 200);
}

TEST_F(PersonalDialogs, UserListShowsTheBookAndOkGivesTheSelectedEntry) {
    // A hand-made record with the fields padded by spaces: 5 + 31 = 36 for the name, 8 + 7 = 15
    // for the address, 4 + 196 = 200 for the comments.
    std::string bytes = std::string("Alpha") + std::string(31, ' ') + "1:234/56" +
                        std::string(7, ' ') + "note" + std::string(196, ' ');
    WriteFile(Data() / "DEMO.abk", bytes);
    UserListDialog dialog(app.ctx, &mainWindow);
    EXPECT_EQ(dialog.objectName(), "frmListaUtenti");
    EXPECT_EQ(dialog.windowTitle(), "Choose a user from your AddressBook:");
    auto* lista = Child<QTreeWidget>(dialog, "Lista");
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(lista->headerItem()->text(0), "UserName");
    EXPECT_EQ(lista->topLevelItem(0)->text(2), "note");
    // No row is picked first, so the entry must already be selected when the dialog opens. The
    // choice comes back without the padding.
    Child<QPushButton>(dialog, "cmdOK")->click();
    ASSERT_TRUE(dialog.Choice());
    EXPECT_EQ(*dialog.Choice(), std::make_pair(std::string("Alpha"), std::string("1:234/56")));

    UserListDialog cancelled(app.ctx, &mainWindow);
    Child<QPushButton>(cancelled, "cmdCancel")->click();
    EXPECT_FALSE(cancelled.Choice());
}

TEST_F(PersonalDialogs, TaglineEditorEditsTheArchive) {
    // The archive holds one tagline per line, in double quotes and ended by CR LF.
    WriteFile(Data() / "tag.vmr", "\"old one\"\r\n");
    TaglineEditorDialog dialog(app.ctx, &mainWindow);
    EXPECT_EQ(dialog.objectName(), "frmTagline");
    EXPECT_EQ(dialog.windowTitle(), "Tagline Editor");
    auto* list = Child<QListWidget>(dialog, "lstTagline");
    auto* text = Child<QLineEdit>(dialog, "txtTagline");
    auto* remove = Child<QPushButton>(dialog, "Command2");
    ASSERT_TRUE(list && text && remove);
    EXPECT_EQ(text->maxLength(), 75);
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(remove->isEnabled());

    // Typed with nothing selected, it waits in the box; "&New" makes it the new tagline.
    text->setText(QStringLiteral("nothing selected"));
    EXPECT_EQ(text->text(), "nothing selected");
    // The new tagline goes in at the top and becomes the selected row, which pushes "old one" down
    // to row 1.
    Child<QPushButton>(dialog, "Command1")->click();
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->item(0)->text(), "nothing selected");
    // With a row selected, each change in the box is written through to that row.
    text->setText(QStringLiteral("A \"new\" one"));
    EXPECT_EQ(list->item(0)->text(), "A \"new\" one");
    EXPECT_TRUE(remove->isEnabled());
    list->setCurrentRow(1);
    EXPECT_EQ(text->text(), "old one");
    remove->click();
    EXPECT_EQ(list->count(), 1);
    // Removing leaves one tagline but no selection, so the button goes back to disabled.
    EXPECT_FALSE(remove->isEnabled());
    Child<QPushButton>(dialog, "cmdOK")->click();
    // Only the outer quotes delimit a tagline; the inner ones are written as they are, without
    // escaping.
    EXPECT_EQ(ReadFile(Data() / "tag.vmr"), "\"A \"new\" one\"\r\n");
}

// The box limits typing, not what the archive holds: a longer tagline is shown and kept whole.
TEST_F(PersonalDialogs, TaglineEditorKeepsALongTaglineWhole) {
    // 23 + 70 = 93 characters, more than the 75 the box accepts from typing.
    const std::string longOne = "Kept by another reader " + std::string(70, 'x');
    WriteFile(Data() / "tag.vmr", "\"" + longOne + "\"\r\n");
    TaglineEditorDialog dialog(app.ctx, &mainWindow);
    auto* list = Child<QListWidget>(dialog, "lstTagline");
    auto* text = Child<QLineEdit>(dialog, "txtTagline");
    ASSERT_TRUE(list && text);
    list->setCurrentRow(0);
    EXPECT_EQ(text->text().toStdString(), longOne);
    // Puts the cursor at the end without selecting anything. With a selection, the insert would
    // replace text instead of trying to lengthen it.
    text->end(false);
    text->insert(QStringLiteral("y"));
    EXPECT_EQ(text->text().toStdString(), longOne);
    Child<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(ReadFile(Data() / "tag.vmr"), "\"" + longOne + "\"\r\n");
}

TEST_F(PersonalDialogs, TaglineChooserAppendsABoldLastParagraphToTheReply) {
    // Braces mark groups in RTF, so this tagline also shows that they reach the pane as plain
    // characters.
    WriteFile(Data() / "tag.vmr", "\"Be {brave}\"\r\n");
    RichTextPane pane(QStringLiteral("messaggio"), app.ctx.codePage);
    // The fixture's own parts are reused with a real pane among them, so the resulting document
    // and its formatting can be inspected. The browser is still the fixture's, which is why its
    // modified flag can be checked below.
    vm::AppContext ctx{app.browser, app.folder, app.settings, app.window, app.prompts,
                       app.events,  app.info,   pane,         app.clock};
    pane.SetPlainText("First line\nSecond line");

    TaglineChooserDialog dialog(ctx, &mainWindow);
    EXPECT_EQ(dialog.objectName(), "frmSelTagline");
    EXPECT_EQ(dialog.windowTitle(), "Select a Tagline:");
    auto* list = Child<QListWidget>(dialog, "lstTagline");
    ASSERT_TRUE(list);
    list->setCurrentRow(0);
    Child<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(pane.toPlainText(), "First line\nSecond line\n... Be {brave} ");
    EXPECT_TRUE(app.browser.replyModified);
    const QTextBlock last = pane.document()->lastBlock();
    // The formatting is read from the first run of text in the last paragraph, the one the tagline
    // was added as.
    const QFont font = last.begin().fragment().charFormat().font();
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.5);

    // The pane writes its own RTF back; a second tagline still lands after the first. The
    // first tagline is chosen when the dialog opens, so OK (Enter) inserts it at once.
    TaglineChooserDialog again(ctx, &mainWindow);
    EXPECT_EQ(Child<QListWidget>(again, "lstTagline")->currentRow(), 0);
    Child<QPushButton>(again, "cmdOK")->click();
    EXPECT_EQ(pane.toPlainText(), "First line\nSecond line\n... Be {brave} \n... Be {brave} ");
}

TEST_F(PersonalDialogs, SignatureDialogSavesAndAsksBeforeLosingChanges) {
    SignatureDialog dialog(app.ctx, &mainWindow);
    EXPECT_EQ(dialog.objectName(), "frmFirma");
    EXPECT_EQ(dialog.windowTitle(), "Signature Editor");
    auto* name = Child<QLineEdit>(dialog, "txtNome");
    auto* text = Child<QPlainTextEdit>(dialog, "txtTesto");
    auto* save = Child<QPushButton>(dialog, "cmdSave");
    auto* length = Child<QLabel>(dialog, "lblLunghezza");
    ASSERT_TRUE(name && text && save && length);
    EXPECT_FALSE(Child<QPushButton>(dialog, "cmdDefoult")->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(length->text(), "0");
    EXPECT_EQ(text->font().family(), "Courier New");

    name->setText(QStringLiteral("Home"));
    text->setPlainText(QStringLiteral("a\nb\nc"));
    // Line breaks count as two: three letters and two CR LF pairs make 7. The saved file is 9
    // bytes, because it also ends its last line.
    EXPECT_EQ(length->text(), "7");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(ReadFile(Data() / "Home.sig"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(Child<QListWidget>(dialog, "lstFirme")->count(), 1);
    // Saving makes the current text the unchanged state, so there is nothing to save until the
    // next edit.
    EXPECT_FALSE(save->isEnabled());

    text->setPlainText(QStringLiteral("changed"));
    // The answer must be queued before the click, as the question is asked and answered while the
    // click is handled.
    app.prompts.answers = {vm::Answer::Yes};
    Child<QPushButton>(dialog, "Command5")->click();
    // The whole list is compared, so this also shows that the earlier save asked nothing.
    EXPECT_EQ(app.prompts.Questions(),
              std::vector<std::string>{"Signature modified. Do you want to save it? "});
    // Answering Yes saves under the name still in the box, replacing the earlier three lines.
    EXPECT_EQ(ReadFile(Data() / "Home.sig"), "changed\r\n");
}

}  // namespace
}  // namespace vm::shell
