// Every control a person can reach has a name a screen reader can speak: the dialogs and the
// main window are walked widget by widget through the accessibility interface Qt hands to
// assistive technology.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "personal/address_book.h"
#include "session/session.h"
#include "shell/about_dialog.h"
#include "shell/book_dialog.h"
#include "shell/compose_dialog.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"
#include "shell/search_dialog.h"
#include "shell/signature_dialog.h"
#include "shell/status_panel.h"
#include "shell/tagline_dialogs.h"
#include "shell/user_list_dialog.h"
#include "shell_fixture.h"
#include "support/fakes.h"

namespace vm::shell {
namespace {

bool Interactive(const QWidget* w) {
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w);
}

// Qt's own inner parts (a scroll area's bar containers, a spin box's line edit) are spoken
// through the control that holds them.
bool InsideQtParts(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        if (p->objectName().startsWith(QLatin1String("qt_"))) return true;
    return false;
}

// The status panel's fields are read out although they take no focus.
bool StatusField(const QWidget* w) {
    return qobject_cast<const StatusPanel*>(w->parentWidget()) &&
           (qobject_cast<const QLabel*>(w) || qobject_cast<const QProgressBar*>(w));
}

QString SpokenName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// "class objectName" of each reachable control without a name; empty when all have one.
QStringList UnnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A popup (a combo box's list) is a window of its own, read when it opens; a view's
        // header is read with the view's cells.
        if (w->window() != root || InsideQtParts(w, root) || qobject_cast<QHeaderView*>(w))
            continue;
        if (!Interactive(w) && !StatusField(w)) continue;
        if (SpokenName(w).isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                           w->objectName();
    }
    return unnamed;
}

// Buttons of one window that a screen reader would speak alike ("Change", "Change"), joined.
QString RepeatedButtonNames(QWidget* root) {
    QStringList names, repeated;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->window() != root || InsideQtParts(b, root)) continue;
        const QString name = SpokenName(b);
        if (names.contains(name) && !repeated.contains(name)) repeated << name;
        names << name;
    }
    return repeated.join(QStringLiteral(", "));
}

struct Accessibility : ::testing::Test {
    vm::testing::TestApp app;
    QWidget mainWindow;

    Accessibility() {
        vm::ResetTree(app.browser.tree);
        app.browser.tree.Add("MyComputer", "DEMO", "Demo BBS", vm::NodeKind::Bbs);
        app.browser.tree.Add("DEMO", "DEMO:history", "Address Book", vm::NodeKind::AddressBook);
        app.browser.tree.selectedKey = "DEMO:history";
        app.browser.openPacketMarker = "DEMO.mik";
    }

    void ExpectAllNamed(QWidget& dialog) {
        dialog.show();
        QApplication::processEvents();
        // A control the walk does not reach would make this test pass on nothing.
        ASSERT_FALSE(dialog.findChildren<QAbstractButton*>().isEmpty()) << dialog.objectName().toStdString();
        EXPECT_EQ(UnnamedControls(&dialog).join(QStringLiteral(", ")).toStdString(), "")
            << dialog.objectName().toStdString();
        EXPECT_EQ(RepeatedButtonNames(&dialog).toStdString(), "") << dialog.objectName().toStdString();
        dialog.hide();
    }
};

TEST_F(Accessibility, EveryControlOfEveryDialogHasAName) {
    ComposeForm compose;
    compose.caption = "New Message";
    compose.signatures = {"<none>", "Work"};
    compose.areas = {"0001  Netmail" + std::string(100, ' ') + "|TAG^52"};
    compose.SelectArea(0);

    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<ComposeDialog>(app.ctx, compose, &mainWindow));
    dialogs.push_back(
        std::make_unique<BookDialog>(app.ctx, *vm::OpenNewAddressBookEntry(app.ctx), &mainWindow));
    dialogs.push_back(std::make_unique<UserListDialog>(app.ctx, &mainWindow));
    dialogs.push_back(std::make_unique<TaglineEditorDialog>(app.ctx, &mainWindow));
    dialogs.push_back(std::make_unique<TaglineChooserDialog>(app.ctx, &mainWindow));
    dialogs.push_back(std::make_unique<SignatureDialog>(app.ctx, &mainWindow));
    dialogs.push_back(std::make_unique<OptionsDialog>(app.ctx, &mainWindow, [] {}));
    dialogs.push_back(std::make_unique<AboutDialog>(&mainWindow));
    dialogs.push_back(std::make_unique<SearchDialog>(app.ctx, &mainWindow));
    for (auto& dialog : dialogs) ExpectAllNamed(*dialog);
}

TEST(AccessibilityOfTheMainWindow, ToolbarFilterPanesAndStatusFieldsHaveNames) {
    testing::DemoFolder demo;
    vm::testing::FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    testing::Settle();
    ASSERT_NE(main.findChild<StatusPanel*>(), nullptr);
    ASSERT_GE(main.findChildren<QAbstractButton*>().size(), 10);
    EXPECT_EQ(UnnamedControls(&main).join(QStringLiteral(", ")).toStdString(), "");
    EXPECT_EQ(RepeatedButtonNames(&main).toStdString(), "");
}

// Tab walks a dialog's controls in the order they are read, and no box keeps it.
TEST_F(Accessibility, TabWalksEachDialogInReadingOrder) {
    ComposeForm compose;
    compose.signatures = {"<none>", "Work"};
    compose.areas = {"0001  Netmail" + std::string(100, ' ') + "|TAG^52"};
    compose.SelectArea(0);
    struct Case {
        std::unique_ptr<QDialog> dialog;
        std::vector<std::string> order;  // from the control focused on opening
    };
    Case cases[] = {
        {std::make_unique<ComposeDialog>(app.ctx, compose, &mainWindow),
         {"txtFrom", "Command1", "txtTo", "txtAdd", "txtSubj", "chkPVT", "cmbFirma", "lstAree",
          "cmdOK", "cmdCancel", "txtFrom"}},
        {std::make_unique<BookDialog>(app.ctx, *vm::OpenNewAddressBookEntry(app.ctx), &mainWindow),
         {"txtUserName", "txtAddress", "txtComments", "cmdOk", "cmdCancel", "txtUserName"}},
        {std::make_unique<SignatureDialog>(app.ctx, &mainWindow),
         {"lstFirme", "cmdNew", "txtNome", "txtTesto", "Command5", "lstFirme"}},
        {std::make_unique<SearchDialog>(app.ctx, &mainWindow),
         {"txtSearch", "optSearch_0", "chkAllPackets", "cmdFind", "cmdClose", "txtSearch"}},
    };
    for (auto& c : cases) {
        c.dialog->show();
        c.dialog->activateWindow();
        QApplication::processEvents();
        std::vector<std::string> visited;
        for (std::size_t i = 0; i < c.order.size() && QApplication::focusWidget(); ++i) {
            visited.push_back(QApplication::focusWidget()->objectName().toStdString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(visited, c.order) << c.dialog->objectName().toStdString();
        c.dialog->hide();
    }
}

}  // namespace
}  // namespace vm::shell
