// The keyboard keeps working in the pane the user clicked: every command disables the browser
// window while it runs, which takes the focus away from the pane.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <string>
#include <vector>

#include "shell/browser_view.h"
#include "shell/main_window.h"
#include "shell/rich_text_pane.h"
#include "shell_fixture.h"

namespace vm::shell {
namespace {

using testing::Click;
using testing::ClickIndex;
using testing::DemoFolder;
using testing::Settle;

// Sends a press and a release of Return straight to the widget, then lets the work they queued
// run. sendEvent does not look at the focus, so callers pass QApplication::focusWidget() to make
// the key land where a typed one would.
void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    Settle();
}

// Holds a shown and started window over the demo folder. The folder and the prompts are declared
// before the window because it is built from both; members are destroyed in reverse order, so both
// outlive it.
class KeyboardFocus : public ::testing::Test {
  protected:
    DemoFolder demo;
    vm::testing::FakePrompts prompts;
    MainWindow main{demo.root, &prompts};
    QTreeView* packets = nullptr;
    QTreeView* lista = nullptr;

    void SetUp() override {
        main.resize(1000, 700);
        main.show();
        main.activateWindow();
        // A widget reports hasFocus() only while its window is active, so nothing here can be
        // checked before the activation arrives. A failed assert in SetUp also keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        main.Start();
        Settle();
        // Both views belong to the window. The tests use these pointers without a null check, so a
        // renamed view would crash them and not just fail them.
        packets = main.findChild<QTreeView*>("Packets");
        lista = main.findChild<QTreeView*>("Lista");
    }
};

TEST_F(KeyboardFocus, EnterOnTheRowJustClickedOpensIt) {
    lista->setFocus();
    Click(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
    EXPECT_EQ(main.Context().browser.list.selected, 0);
    EXPECT_TRUE(lista->hasFocus());
    // The key goes to whatever holds the focus and not to lista by name, so the test also fails if
    // the click left the focus elsewhere.
    PressEnter(QApplication::focusWidget());
    EXPECT_EQ(main.Context().browser.tree.selectedKey, "DEMO");
    EXPECT_EQ(main.Context().browser.contentsCaption, "Packet listing");
}

// The focus coming back to the list after a new listing must not show (and mark Read) the
// first message of the area the user only opened.
TEST_F(KeyboardFocus, OpeningAnAreaFromTheListShowsNoMessage) {
    // A reference to the live state: the checks further down see what each command left there.
    vm::Browser& b = main.Context().browser;
    lista->setFocus();
    Click(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
    PressEnter(QApplication::focusWidget());  // the BBS
    Click(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
    PressEnter(QApplication::focusWidget());  // its packet
    ASSERT_EQ(b.contentsCaption, "Area listing");
    // The area is the fourth row of the listing. The assert on "001" stops the test if the order
    // of the rows changes, before some other row is opened.
    const QModelIndex general = lista->model()->index(3, 0);
    ASSERT_EQ(lista->model()->data(general).toString(), "001");
    Click(lista->viewport(), lista->visualRect(general).center());
    PressEnter(QApplication::focusWidget());
    ASSERT_EQ(b.contentsCaption, "Message listing for 'General chat'");
    EXPECT_TRUE(lista->hasFocus());
    // -1 means that no row is selected. Had the returning focus picked row 0, the message would
    // have been shown and its row would no longer be of the unread kind.
    EXPECT_EQ(b.list.selected, -1);
    EXPECT_FALSE(b.itemShown);
    for (const auto& row : b.list.Rows()) EXPECT_EQ(row.kind, vm::RowKind::UnreadMessage);
}

TEST_F(KeyboardFocus, ANodeOpenedByAClickKeepsTheTreeFocusedAndBackReturnsToIt) {
    packets->setFocus();
    const QModelIndex root = packets->model()->index(0, 0);
    ClickIndex(packets, packets->model()->index(0, 0, root));
    ASSERT_EQ(main.Context().browser.tree.selectedKey, "DEMO");
    EXPECT_TRUE(packets->hasFocus());

    // The focus is moved away on purpose: without this the last check would pass even if going
    // back never touched the focus.
    lista->setFocus();
    main.findChild<QAction*>("TB2")->trigger();
    Settle();
    EXPECT_EQ(main.Context().browser.tree.selectedKey, "MyComputer");
    EXPECT_TRUE(packets->hasFocus());
}

// A dialog closed from the keyboard gives the keys back to the pane they came from.
TEST_F(KeyboardFocus, ClosingADialogGivesTheFocusBackToThePane) {
    // The options dialog keeps Escape for "&Apply": its "&Cancel" is Alt+C.
    const struct {
        vm::Command command;
        Qt::Key key;
        Qt::KeyboardModifier modifier;
    } cases[] = {{vm::Command::Options, Qt::Key_C, Qt::AltModifier},
                 {vm::Command::SignatureEditor, Qt::Key_Escape, Qt::NoModifier},
                 {vm::Command::About, Qt::Key_Escape, Qt::NoModifier}};
    // Each round puts the focus in the list, runs a command that opens a dialog, closes the dialog
    // with its key, and expects the focus in the list again.
    for (const auto& c : cases) {
        SCOPED_TRACE(vm::ObjectNameOf(c.command));
        lista->setFocus(Qt::OtherFocusReason);
        Settle();
        ASSERT_TRUE(lista->hasFocus());
        // RunCommand comes back only after the dialog has closed, so the closing key has to come
        // from a timer that fires inside the dialog's own event loop.
        QTimer closer;
        // Counts the ticks that find no modal dialog. The 41st stops the timer, about two seconds
        // at 50 ms a tick; ticks that do find a dialog are not counted, and each sends the key
        // again until it closes.
        int tries = 0;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                QWidget* focus = QApplication::focusWidget();
                // The key goes to the focused widget if it lies inside the dialog, and to the
                // dialog itself otherwise, since the focus may still be nowhere or in another
                // window.
                QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, c.key,
                                c.modifier);
            } else if (++tries > 40) {
                closer.stop();
            }
        });
        closer.start(50);
        main.RunCommand(c.command);
        // The window manager gives the window back its activation once the dialog is gone.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        Settle();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The name is read through this pointer on the next line, so a lost focus must end the
        // test here instead of crashing it.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "Lista");
    }
}

// Likewise after a font changed in the options dialog, whose OK applies it while hidden.
TEST_F(KeyboardFocus, OptionsOkWithANewFontGivesTheFocusBackToThePane) {
    lista->setFocus(Qt::OtherFocusReason);
    Settle();
    ASSERT_TRUE(lista->hasFocus());
    // Tells the options handler which button comes next: cmdFont_3 while it is false, cmdOk once
    // the font dialog has been accepted.
    bool fontChosen = false;
    // Two timers: a timer does not fire again while its own handler runs the font dialog.
    QTimer options, fonts;
    QObject::connect(&fonts, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            QFont bigger = dialog->currentFont();
            // Three points more than the current size, for example 12 from 9, so that the font
            // accepted differs from the one in use and there is a change to apply.
            bigger.setPointSize(bigger.pointSize() + 3);
            dialog->setCurrentFont(bigger);
            dialog->accept();
            fontChosen = true;
        }
    });
    // The first tick that finds frmOptions clicks cmdFont_3, and that click lasts as long as the
    // font dialog. The other timer accepts the font meanwhile, and a later tick clicks cmdOk.
    QObject::connect(&options, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == "frmOptions")
            modal->findChild<QPushButton*>(fontChosen ? "cmdOk" : "cmdFont_3")->click();
    });
    fonts.start(50);
    options.start(70);
    main.RunCommand(vm::Command::Options);
    // Both timers stop here, so that no handler acts on a window during the waits that follow.
    options.stop();
    fonts.stop();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    Settle();
    EXPECT_TRUE(fontChosen);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "Lista");
}

// The objectNames the focus visits, Tab after Tab (or Shift+Tab), starting in `from`.
std::vector<std::string> FocusWalk(QWidget* from, int steps, bool back) {
    from->setFocus(Qt::OtherFocusReason);
    std::vector<std::string> visited;
    for (int i = 0; i < steps; ++i) {
        // The focused widget is asked for again at every step, because each key moves it. Qt
        // reports Shift+Tab as Key_Backtab with the Shift modifier, so the way back sends both.
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return visited;
}

TEST_F(KeyboardFocus, TabGoesRoundThePanesAndTheFilterAndShiftTabGoesBack) {
    using Walk = std::vector<std::string>;
    // Six steps make a full round: five other stops, then Packets again. The walk back must show
    // the same five in reverse order and also end in Packets.
    EXPECT_EQ(FocusWalk(packets, 6, false),
              (Walk{"Lista", "Info", "messaggio", "cboView", "txtFilter", "Packets"}));
    EXPECT_EQ(FocusWalk(packets, 6, true),
              (Walk{"txtFilter", "cboView", "messaggio", "Info", "Lista", "Packets"}));
}

TEST_F(KeyboardFocus, TheCaptionOfTheFocusedPaneIsHighlighted) {
    BrowserView* view = main.Browser();
    // The filter field has no caption of its own: it lights the one of the list, Label1_1, so two
    // rows of this table share a caption.
    const struct {
        QWidget* pane;
        const char* caption;
    } cases[] = {{packets, "Label1_0"},
                 {lista, "Label1_1"},
                 {main.findChild<QWidget*>("txtFilter"), "Label1_1"},
                 {view->Info(), "Label1_2"},
                 {view->Messaggio(), "Label1_3"}};
    for (const auto& c : cases) {
        c.pane->setFocus(Qt::TabFocusReason);
        Settle();
        // The two checks below use the pointer, so a pane without a highlighted caption has to end
        // the test here.
        ASSERT_NE(view->HighlightedCaption(), nullptr) << c.caption;
        EXPECT_EQ(view->HighlightedCaption()->objectName().toStdString(), c.caption);
        EXPECT_EQ(view->HighlightedCaption()->backgroundRole(), QPalette::Highlight);
    }
}

}  // namespace
}  // namespace vm::shell
