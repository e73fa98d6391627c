/*
 * Drives the options dialog through its named widgets and checks both directions: settings put
 * into the fake application must show up in the controls, and control changes must reach the
 * settings only through OK or Apply. Each test arranges the fake's state, opens the dialog, then
 * clicks or types as a user would. Most open it non-modally and keep control themselves; the last
 * runs the blocking entry point and acts from a timer inside its event loop. The fixture's fake
 * application, scripted font chooser and apply counter are shared with the dialog, so values must
 * be in place before the step that reads them.
 */
#include "shell/options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <fstream>

#include "model/keys.h"
#include "support/fakes.h"

namespace vm::shell {
namespace {

// Stands in for the font picker: it returns the preset answer at once and ignores the current font
// passed in. Left unset, it returns an empty optional.
class ScriptedFonts : public vm::FontChooser {
  public:
    std::optional<vm::PaneFont> answer;
    std::optional<vm::PaneFont> Choose(const vm::PaneFont&) override { return answer; }
};

// A fresh fixture is built for each test, so changed settings don't carry over. The tests hold
// their dialogs in locals, which are destroyed before the application and chooser that the dialogs
// point to.
struct OptionsDialogTest : ::testing::Test {
    vm::testing::TestApp app;
    ScriptedFonts fonts;
    int applied = 0;

    // Whatever the controls should show from the start has to be set before this call. show()
    // returns immediately, unlike exec(), so the test can go on to press buttons.
    std::unique_ptr<OptionsDialog> Open() {
        auto dialog = std::make_unique<OptionsDialog>(
            app.ctx, nullptr, [this] { ++applied; }, &fonts);
        dialog->show();
        return dialog;
    }
    // EXPECT is used because gtest's ASSERT macros return without a value and so can't be used in
    // a function that returns a pointer.
    template <typename T>
    static T* Child(QWidget* dialog, const char* name) {
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(OptionsDialogTest, OpensWithItsNamedControlsShowingTheSettings) {
    std::ofstream(app.root / "Data" / "home.sig") << "Home\r\n";
    app.settings.DefDest = "Sysop               ";
    app.settings.SortingColumn = 1;
    // "{}" is the stored form of a line break: "A{}B" appears in the edit box as "A", a newline,
    // then "B".
    app.settings.ReplyString = "A{}B";
    app.settings.DefaultSignature = "home";
    app.window.fontMsg = {"Courier New", 9.75};
    app.window.viewExtended = false;
    app.window.toolbarGroups[std::size_t(vm::ToolbarGroup::Bbs)] = false;

    auto dialog = Open();
    EXPECT_EQ(dialog->objectName(), "frmOptions");
    EXPECT_EQ(dialog->windowTitle(), "Options");
    auto* tabs = Child<QTabWidget>(dialog.get(), "TabStrip1");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabToolTip(0), "General Settings");
    EXPECT_EQ(tabs->tabText(3), "Toolbar");
    EXPECT_EQ(tabs->currentWidget()->objectName(), "Pannello_0");

    EXPECT_TRUE(Child<QRadioButton>(dialog.get(), "optView_1")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(dialog.get(), "optSort_1")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog.get(), "chkSave")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog.get(), "txtDest")->text(), "Sysop");
    auto* firma = Child<QComboBox>(dialog.get(), "cmbFirma");
    ASSERT_EQ(firma->count(), 2);
    EXPECT_EQ(firma->itemText(0), "<none>");
    EXPECT_EQ(firma->currentText(), "home");
    EXPECT_EQ(Child<QPlainTextEdit>(dialog.get(), "txtNewMessage")->toPlainText(), "A\nB");
    EXPECT_EQ(Child<QLabel>(dialog.get(), "lblFont_3")->text(), "Courier New (9.75)");
    EXPECT_FALSE(Child<QCheckBox>(dialog.get(), "optBottoni_3")->isChecked());  // Bbs
    EXPECT_TRUE(Child<QCheckBox>(dialog.get(), "optBottoni_4")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog.get(), "optToolbar_1")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog.get(), "cmdOk")->isDefault());
    EXPECT_FALSE(Child<QPushButton>(dialog.get(), "cmdApply")->isEnabled());
}

// Escape cancels, as in every dialog: a pending font is not applied.
TEST_F(OptionsDialogTest, EscapeCancelsAndAppliesNothing) {
    auto dialog = Open();
    // The answer can be set after the dialog is open because the chooser is passed by pointer and
    // asked only when a font button is clicked.
    fonts.answer = vm::PaneFont{"Courier New", 9.75};
    Child<QPushButton>(dialog.get(), "cmdFont_1")->click();
    EXPECT_TRUE(Child<QPushButton>(dialog.get(), "cmdApply")->isEnabled());
    const std::string before = app.window.fontCon.name;

    // sendEvent delivers the key straight to the dialog and returns once it is handled, so neither
    // keyboard focus nor a running event loop is needed before the checks.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(app.window.fontCon.name, before);
}

TEST_F(OptionsDialogTest, OkTakesWhatWasTypedAndChosen) {
    auto dialog = Open();
    Child<QLineEdit>(dialog.get(), "txtDest")->setText(QStringLiteral("Everybody"));
    Child<QRadioButton>(dialog.get(), "optSort_3")->setChecked(true);
    Child<QRadioButton>(dialog.get(), "optView_1")->setChecked(true);
    Child<QCheckBox>(dialog.get(), "chkSave")->setChecked(false);
    auto* header = Child<QPlainTextEdit>(dialog.get(), "txtNewMessage");
    header->setPlainText(QStringLiteral("Hi\nthere: "));
    QTextCursor cursor = header->textCursor();
    cursor.setPosition(3);  // the start of the second line
    header->setTextCursor(cursor);
    // The field goes in at the cursor, not at the end. Position 3 follows "H", "i" and the
    // newline, so "{To}" lands in front of "there: ".
    Child<QPushButton>(dialog.get(), "InsCampo_0")->click();
    EXPECT_EQ(header->toPlainText(), "Hi\n{To}there: ");
    Child<QCheckBox>(dialog.get(), "optBottoni_0")->click();  // hide Navigation

    Child<QPushButton>(dialog.get(), "cmdOk")->click();

    // Closing doesn't destroy the dialog, which the unique_ptr still owns, so its result can be
    // read here.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(app.settings.DefDest, "Everybody           ");
    EXPECT_EQ(app.settings.SortingColumn, 3);
    EXPECT_EQ(app.settings.SaveSettings, 0);
    // On the way back the newline turns into "{}", while the inserted "{To}" is kept as typed.
    EXPECT_EQ(app.settings.ReplyString, "Hi{}{To}there: ");
    EXPECT_FALSE(app.window.viewExtended);
    EXPECT_FALSE(app.browser.State(vm::Command::ExtendedView).checked);
    EXPECT_TRUE(app.browser.State(vm::Command::TextView).checked);
    EXPECT_FALSE(app.window.toolbarGroups[std::size_t(vm::ToolbarGroup::Navigation)]);
}

TEST_F(OptionsDialogTest, CancelLeavesTheSettingsAlone) {
    auto dialog = Open();
    Child<QRadioButton>(dialog.get(), "optSort_2")->setChecked(true);
    Child<QLineEdit>(dialog.get(), "txtDest")->setText(QStringLiteral("Nobody"));
    Child<QPushButton>(dialog.get(), "cmdCancel")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // This test never sets the two settings itself, so the expected values are the ones the
    // fixture starts with.
    EXPECT_EQ(app.settings.SortingColumn, 0);
    EXPECT_EQ(app.settings.DefDest, "All                 ");
    EXPECT_EQ(applied, 0);
}

// Builds the chain computer, BBS, packet, area, adding each parent before its child, and selects
// the area. The single row starts as unread so that a test can tell from its kind whether the
// message was shown.
void SelectAMessage(vm::Browser& browser) {
    browser.tree.Add("", "MyComputer", "My Computer", vm::NodeKind::Computer);
    browser.tree.Add("MyComputer", "DEMO", "Demo", vm::NodeKind::Bbs);
    browser.tree.Add("DEMO", "DEMO.MO1", "DEMO.MO1", vm::NodeKind::Packet);
    browser.tree.Add("DEMO.MO1", "DEMO.MO1:1", "General", vm::NodeKind::Area);
    browser.tree.selectedKey = "DEMO.MO1:1";
    vm::Row row;
    row.key = "0.1";
    row.ref = vm::MessageRef{1, 1, 0, 0, 3, 2, 1, "01 Jan 26"};
    row.text = "00001";
    row.kind = vm::RowKind::UnreadMessage;
    browser.list.AddRow(row);
    browser.list.selected = 0;
}

TEST_F(OptionsDialogTest, ApplyShowsTheSelectedMessageAgain) {
    SelectAMessage(app.browser);
    auto dialog = Open();
    fonts.answer = vm::PaneFont{"Courier New", 12};
    Child<QPushButton>(dialog.get(), "cmdFont_3")->click();
    Child<QPushButton>(dialog.get(), "cmdApply")->click();

    EXPECT_TRUE(app.browser.itemShown);
    // Showing the message turns its row from unread to read, which proves that Apply went through
    // the normal display path.
    EXPECT_EQ(app.browser.list.Rows()[0].kind, vm::RowKind::ReadMessage);
    EXPECT_TRUE(dialog->isVisible());  // hidden while the row was shown, then back
}

TEST_F(OptionsDialogTest, RunsModallyUntilClosedThroughAnApplyThatHidesIt) {
    SelectAMessage(app.browser);
    bool stillOpenAfterApply = false;
    // A zero timer can't fire until an event loop runs, so this body executes inside the modal
    // call below. A failed ASSERT leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->objectName(), "frmOptions");
        dialog->findChild<QCheckBox*>("optBottoni_6")->click();
        dialog->findChild<QPushButton*>("cmdApply")->click();
        // Recorded before OK is clicked, since closing the dialog would make it invisible.
        stillOpenAfterApply = dialog->isVisible() && dialog->isModal();
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    // Should the script above fail, the dialog still closes and the test ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(5000);
    // Blocks until the dialog closes. The locals captured by reference above therefore stay alive
    // while the timers run.
    RunOptionsDialog(app.ctx, nullptr, [this] { ++applied; });
    EXPECT_TRUE(stillOpenAfterApply);
    EXPECT_TRUE(app.browser.itemShown);
    EXPECT_FALSE(app.window.toolbarGroups[std::size_t(vm::ToolbarGroup::View)]);
    EXPECT_GT(applied, 0);
}

}  // namespace
}  // namespace vm::shell
