/*
 * Drives a whole MainWindow over a temporary folder and checks that its widgets, its command
 * states and the settings it saves agree with the application state behind them. The tests act
 * through clicks and actions, through RunCommand, or by opening nodes directly with vm::OpenNode,
 * which needs a SyncViews before the widgets are read. They read the state from main.Context() and
 * compare it with what the views show. Each test builds its folder, its prompts and then its
 * window, so that the window is destroyed before the things it was given.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "formats/code_page.h"
#include "navigation/listings.h"
#include "session/session.h"
#include "shell/browser_view.h"
#include "shell/help_window.h"
#include "shell/list_model.h"
#include "shell/rich_text_pane.h"
#include "shell/toolbar.h"
#include "shell/tree_model.h"
#include "shell_fixture.h"
#include "store/files.h"
#include "store/store.h"
#include "support/fakes.h"

namespace vm::shell {
namespace {

using vm::testing::FakePrompts;
using vm::testing::TempFolder;

using testing::Click;
using testing::ClickIndex;
using testing::DemoFolder;
using testing::DoubleClick;
using testing::Settle;

// Other tests find their widgets by these names. findChild gives null when the name is missing and
// also when the object is of another type, so each loop checks the type as well.
TEST(MainWindow, ObjectsCarryTheirNames) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.Start();
    EXPECT_EQ(main.objectName(), "Main");
    EXPECT_EQ(main.windowTitle(), "Velmorinth");
    for (const char* name : {"Browser", "Packets", "Lista", "Info", "messaggio", "Primo", "Secondo",
                             "CAPS", "NUM", "INS", "Label1_1", "SpartiOR", "SpartiVER", "frmMenu"})
        EXPECT_NE(main.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_NE(main.findChild<QProgressBar*>("Progress"), nullptr);
    EXPECT_NE(main.findChild<QToolBar*>("Toolbar1"), nullptr);
    for (const char* name : {"MSG1", "BBS4", "EDIT3", "HELP2", "FILE2", "TB2", "TB24"})
        EXPECT_NE(main.findChild<QAction*>(name), nullptr) << name;
    for (const char* name : {"BBS0", "MSG0", "REP0", "NEW0", "MR0", "AREA0"})
        EXPECT_NE(main.findChild<QMenu*>(name), nullptr) << name;
}

TEST(MainWindow, EditMenuShowsHintsWithoutBindingTheKeys) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    auto* undo = main.findChild<QAction*>("EDIT1");
    ASSERT_NE(undo, nullptr);
    // Qt shows what follows the tab in the menu's shortcut column without binding it. The empty
    // shortcut leaves Ctrl+Z to the focused text field, while MSG10 really binds its key.
    EXPECT_EQ(undo->text(), "&Undo\tCtrl+Z");
    EXPECT_TRUE(undo->shortcut().isEmpty());
    EXPECT_EQ(main.findChild<QAction*>("MSG10")->shortcut(), QKeySequence("Ctrl+P"));
}

TEST(MainWindow, StartShowsMyComputerAndTheRegisteredBbs) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.Start();
    QTreeView* packets = main.findChild<QTreeView*>("Packets");
    QAbstractItemModel* tree = packets->model();
    // The tree has a single top node, My Computer, and the registered boards are its children.
    // With the root current, the contents list shows those same boards as rows.
    ASSERT_EQ(tree->rowCount(), 1);
    const QModelIndex root = tree->index(0, 0);
    EXPECT_EQ(tree->data(root).toString(), "My Computer");
    ASSERT_EQ(tree->rowCount(root), 1);
    EXPECT_EQ(tree->data(tree->index(0, 0, root)).toString(), "Velmorinth Demo BBS");
    EXPECT_TRUE(packets->isExpanded(root));
    EXPECT_EQ(packets->currentIndex(), root);

    QAbstractItemModel* list = main.findChild<QTreeView*>("Lista")->model();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->data(list->index(0, 0)).toString(), "Velmorinth Demo BBS");
    EXPECT_EQ(list->data(list->index(0, 1)).toString(), "2:332/100");
    EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "BBS Name");
    EXPECT_EQ(main.findChild<QLabel*>("Label1_1")->text(), "Bbs listing");
    EXPECT_EQ(main.findChild<QLabel*>("Primo")->text(), "1 object(s)");
    EXPECT_TRUE(std::filesystem::exists(demo.root / "Data"));
}

TEST(MainWindow, CommandStatesFollowTheModel) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.Start();
    // The root is selected: no message commands, no history yet.
    EXPECT_FALSE(main.findChild<QAction*>("MSG1")->isEnabled());
    EXPECT_FALSE(main.findChild<QAction*>("TB2")->isEnabled());
    EXPECT_FALSE(main.findChild<QAction*>("MSG9")->isVisible());
    EXPECT_TRUE(main.findChild<QAction*>("TB24")->isChecked());
    // Button 16 shows the action of "&New", so it follows it.
    auto* newButton = main.findChild<QToolButton*>("Toolbar1_16");
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(newButton->defaultAction(), main.findChild<QAction*>("MSG1"));
    EXPECT_FALSE(newButton->isEnabled());
    EXPECT_EQ(newButton->toolTip(), "New message");

    // The command flips the view: the extended one is on at the start, so one run turns it off,
    // and the two buttons TB24 and TB25 swap their checks.
    main.RunCommand(vm::Command::TextView);
    EXPECT_FALSE(main.findChild<QAction*>("TB24")->isChecked());
    EXPECT_TRUE(main.findChild<QAction*>("TB25")->isChecked());
    EXPECT_FALSE(main.Context().window.viewExtended);
}

TEST(MainWindow, ClickingANodeOpensItAndBackReturns) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    Settle();
    QTreeView* packets = main.findChild<QTreeView*>("Packets");
    const QModelIndex root = packets->model()->index(0, 0);
    // A click needs the row's place on screen, which is why the window is sized, shown and settled
    // first. Child 0 of the root is the only board.
    ClickIndex(packets, packets->model()->index(0, 0, root));

    vm::Browser& b = main.Context().browser;
    EXPECT_EQ(b.tree.selectedKey, "DEMO");
    EXPECT_EQ(b.contentsCaption, "Packet listing");
    EXPECT_EQ(main.findChild<QLabel*>("Label1_1")->text(), "Packet listing");
    // Two keys: the root the window started on and the board just opened. With only the root
    // there, TB2 was disabled.
    ASSERT_EQ(b.history.keys.size(), 2u);
    EXPECT_TRUE(main.findChild<QAction*>("TB2")->isEnabled());
    // The BBS node now holds its packet and the three fixed children, shown in the view.
    const QModelIndex bbs = packets->currentIndex();
    EXPECT_EQ(packets->model()->data(bbs).toString(), "Velmorinth Demo BBS");
    EXPECT_EQ(packets->model()->rowCount(bbs), 4);
    EXPECT_TRUE(packets->isExpanded(bbs));

    main.findChild<QAction*>("TB2")->trigger();
    Settle();
    EXPECT_EQ(b.tree.selectedKey, "MyComputer");
    EXPECT_EQ(packets->currentIndex(), packets->model()->index(0, 0));
    // Going back leaves a place to return to, so TB3 becomes available.
    EXPECT_TRUE(main.findChild<QAction*>("TB3")->isEnabled());
}

// The status line names the reply packet the core wrote, in the letters it has on disk: the
// one there already, else one named after the BBS, whatever the letters of the packet.
TEST(MainWindow, SaveRepliesNamesTheReplyPacketWritten) {
    // One round finds a reply packet in the download folder and must keep its name; the other
    // finds none and must make one up.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "demo.new there" : "no reply packet yet");
        DemoFolder demo;
        // The packet gets small letters while the board's id stays DEMO, so the name made up in
        // the second round shows which of the two it was taken from.
        std::filesystem::rename(demo.downloads / "DEMO.MO1", demo.downloads / "demo.mo1");
        vm::testing::ReplySpec replies;
        replies.id = "DEMO";
        vm::testing::BuilderReply r;
        r.to = "All";
        r.subject = "waiting";
        r.echoTag = "GENERAL";
        r.text = "waiting\r\n";
        replies.replies.push_back(r);
        if (present) vm::testing::WriteReplyPacket(replies, demo.downloads / "demo.new");
        FakePrompts prompts;
        prompts.answers = {vm::Answer::No};
        MainWindow main(demo.root, &prompts);
        main.show();
        main.Start();
        Settle();
        // The board is opened before its packet, because the packet's node appears under it only
        // then. The packet's key has the letters of the file on disk.
        vm::OpenNode(main.Context(), "DEMO");
        vm::OpenNode(main.Context(), "demo.mo1");
        // With no reply packet to load, the reply files are put in Out directly, after the packet
        // has been opened, so that the save has something to pack.
        if (!present) vm::testing::WriteReplyFiles(replies, demo.root / "Out");
        main.RunCommand(vm::Command::SaveReplies);
        Settle();
        const std::string name = present ? "demo.new" : "DEMO.new";
        EXPECT_EQ(main.Context().browser.statusText,
                  "Reply packet written: " + (demo.downloads / name).string());
        // Exactly one file must match: a packet written beside the old one under other letters
        // would make two on a file system that tells the letters apart.
        EXPECT_EQ(vm::ListFiles(demo.downloads, "*.new"), std::vector<std::string>{name});
    }
}

// A download that lands while the BBS is being opened (its question on screen, say), before its
// folder is watched, still shows in the listing once the folder is watched.
TEST(MainWindow, ADownloadDuringTheOpeningOfItsBbsIsListed) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    // The selection is set by hand because OpenNode is called here without the click or command
    // that would normally come with it.
    ctx.browser.tree.selectedKey = "DEMO";
    vm::OpenNode(ctx, "DEMO");  // listed, not yet watched
    std::filesystem::copy_file(demo.downloads / "DEMO.MO1", demo.downloads / "DEMO.TU2");
    main.RunCommand(vm::Command::TextView);  // the command ends: the folder is watched from now on
    // The second run flips the view back, so the test ends with the setting it began with.
    main.RunCommand(vm::Command::TextView);
    // News of a changed folder arrives at no fixed time, so this looks up to 20 times, 50 ms apart
    // and about a second in all, and stops as soon as the node is there.
    for (int i = 0; i < 20 && !ctx.browser.tree.Find("DEMO.TU2"); ++i) {
        QTest::qWait(50);
        Settle();
    }
    EXPECT_NE(ctx.browser.tree.Find("DEMO.TU2"), nullptr);
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST(MainWindow, DoubleClickOnARowOpensItsNode) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    Settle();
    QTreeView* lista = main.findChild<QTreeView*>("Lista");
    const QRect cell = lista->visualRect(lista->model()->index(0, 0));
    // A single click only selects the row; the double click on the same spot opens it. The same
    // model then holds the board's packets, so row 0 has become DEMO.MO1.
    Click(lista->viewport(), cell.center());
    EXPECT_EQ(main.Context().browser.list.selected, 0);
    DoubleClick(lista->viewport(), cell.center());
    EXPECT_EQ(main.Context().browser.tree.selectedKey, "DEMO");
    EXPECT_EQ(lista->model()->data(lista->model()->index(0, 0)).toString(), "DEMO.MO1");
}

// The progress bar follows a listing tenth by tenth, but the contents list is rebuilt once,
// when the click's command ends, not at every step that lets the window repaint.
TEST(MainWindow, AListingShowsItsProgressAndRebuildsTheListOnce) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.resize(1000, 700);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    // The board and the packet are opened first so that the area has a node, and SyncViews brings
    // it into the tree model, where IndexOfKey has to find it for the click.
    for (const char* key : {"DEMO", "DEMO.MO1"}) vm::OpenNode(ctx, key);
    main.SyncViews();
    Settle();
    QTreeView* packets = main.findChild<QTreeView*>("Packets");
    QTreeView* lista = main.findChild<QTreeView*>("Lista");
    auto* tree = qobject_cast<TreeModel*>(packets->model());
    ASSERT_NE(tree, nullptr);
    // Connected only after the preparation has settled, so the resets it caused are not counted
    // and exactly one is left for the click.
    int resets = 0;
    QObject::connect(lista->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    std::vector<int> shown;
    QObject::connect(main.findChild<QProgressBar*>("Progress"), &QProgressBar::valueChanged,
                     [&](int value) { shown.push_back(value); });

    ClickIndex(packets, tree->IndexOfKey("DEMO.MO1:1"));

    ASSERT_EQ(ctx.browser.tree.selectedKey, "DEMO.MO1:1");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(lista->model()->rowCount(), static_cast<int>(ctx.browser.list.Size()));
    EXPECT_EQ(lista->model()->data(lista->model()->index(0, 0)).toString(),
              QString::fromStdString(ctx.browser.list.Rows()[0].text));
    // valueChanged comes only when the value differs from the last, so two entries mean that the
    // bar really moved during the listing.
    EXPECT_GE(shown.size(), 2u);
    // Emptied once the work is done.
    EXPECT_EQ(main.findChild<QProgressBar*>("Progress")->value(), 0);
}

// The count under the list follows the marks and the filter, and never brings back a count
// of before: filtered, then cleared, it is the listing's own with the unread as they are now.
TEST(MainWindow, TheCountFollowsTheMarksAndTheFilter) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    main.SyncViews();
    const std::size_t rows = ctx.browser.list.Size();
    ASSERT_GE(rows, 2u);
    // Every message starts unread, so both numbers are the same: three rows give "3 object(s) (3
    // unread)".
    const std::string all =
        std::to_string(rows) + " object(s) (" + std::to_string(rows) + " unread)";
    EXPECT_EQ(ctx.browser.countText, all);
    auto* filter = main.findChild<QLineEdit*>("txtFilter");
    ASSERT_NE(filter, nullptr);
    filter->setText(QStringLiteral("zzzz-nothing"));
    Settle();
    EXPECT_NE(ctx.browser.countText, all);
    // The row is selected in the state and not in the view, where the filter hides it at this
    // moment. The mark therefore changes the unread count while the filtered count is on show.
    ctx.browser.list.selected = 0;
    main.RunCommand(vm::Command::MarkRead);  // Mark As Read
    filter->clear();
    Settle();
    // The total is whole again and one fewer is unread: "3 object(s) (2 unread)" for three rows. A
    // count kept from before the filter would still say 3 unread.
    EXPECT_EQ(ctx.browser.countText,
              std::to_string(rows) + " object(s) (" + std::to_string(rows - 1) + " unread)");
}

// The Unread view hides what was read once the user moves on, counts "N of M", and stays for
// the next listing.
TEST(MainWindow, TheUnreadViewHidesReadMessagesAndStaysChosen) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    main.SyncViews();
    const std::size_t rows = ctx.browser.list.Size();
    ASSERT_GE(rows, 2u);
    // Row 0 is read and still selected when the Unread view is chosen below, which is the case
    // where a read message must not vanish yet.
    ctx.browser.list.selected = 0;
    main.RunCommand(vm::Command::MarkRead);
    auto* view = main.findChild<QComboBox*>("cboView");
    ASSERT_NE(view, nullptr);
    QTreeView* lista = main.Browser()->Lista();
    // Whether the view shows the listing's row: the model narrowed to the rows kept.
    const auto shown = [lista](int row) {
        const auto* model = qobject_cast<const vm::shell::ListModel*>(lista->model());
        // A row can be out of sight in two ways: the model has no valid index for it, or the view
        // hides it. Both count as not shown.
        const QModelIndex at = model ? model->IndexOfRow(row) : QModelIndex();
        return at.isValid() && !lista->isRowHidden(at.row(), at.parent());
    };
    view->setCurrentIndex(1);  // Unread
    Settle();
    EXPECT_TRUE(shown(0));  // still selected
    // Moving the selection to row 1 releases row 0, which is read and goes. Row 1 is marked read
    // too but stays, because it is now the selected one.
    ctx.browser.list.selected = 1;
    main.RunCommand(vm::Command::MarkRead);
    Settle();
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1));
    // With three rows this is "2 of 3 object(s)": row 1, read but selected, and row 2, still
    // unread.
    EXPECT_EQ(ctx.browser.countText,
              std::to_string(rows - 1) + " of " + std::to_string(rows) + " object(s)");
    vm::OpenNode(ctx, "DEMO.MO1:1");  // listed again: the view is still Unread
    main.SyncViews();
    Settle();
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_FALSE(shown(0));
    // Entry 0 lifts the narrowing, so the read message shows again: it was hidden and not removed
    // from the listing.
    view->setCurrentIndex(0);
    Settle();
    EXPECT_TRUE(shown(0));
}

// Rows chosen together in the list (Shift, Ctrl) are what Mark As takes.
TEST(MainWindow, SeveralRowsChosenInTheListAreMarkedTogether) {
    DemoFolder demo;
    FakePrompts prompts;
    MainWindow main(demo.root, &prompts);
    main.show();
    main.Start();
    Settle();
    vm::AppContext& ctx = main.Context();
    for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    main.SyncViews();
    ASSERT_GE(ctx.browser.list.Size(), 3u);
    QTreeView* lista = main.Browser()->Lista();
    lista->setFocus();
    // This plain click sets the anchor. The Shift click on row 2 extends the choice from there, so
    // row 1 is taken in without being clicked.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                      lista->visualRect(lista->model()->index(0, 1)).center());
    Settle();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      lista->visualRect(lista->model()->index(2, 1)).center());
    Settle();
    // The chosen rows are kept as listing row numbers in ascending order, and the comparison
    // depends on that order.
    EXPECT_EQ(ctx.browser.list.chosen, (std::vector<int>{0, 1, 2}));
    main.RunCommand(vm::Command::MarkReplied);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ctx.browser.list.Rows()[i].kind, vm::RowKind::RepliedMessage) << i;
    // The demo area may hold just the three rows marked; when there is a fourth, it must not have
    // been touched.
    if (ctx.browser.list.Size() > 3) {
        EXPECT_NE(ctx.browser.list.Rows()[3].kind, vm::RowKind::RepliedMessage);
    }
}

TEST(MainWindow, TypingInTheMessagePaneMarksTheReplyModified) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.Start();
    auto* messaggio = main.findChild<RichTextPane*>("messaggio");
    // Text loaded by the program must not count as an edit. The insertion through the cursor
    // further down changes the document without SetPlainText, as typing does, and has to set the
    // flag.
    messaggio->SetPlainText("loaded by the program");
    EXPECT_FALSE(main.Context().browser.replyModified);
    messaggio->SetReadOnly(false);
    messaggio->textCursor().insertText("typed");
    EXPECT_TRUE(main.Context().browser.replyModified);
}

TEST(MainWindow, HiddenGroupKeepsItsMenuItems) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    auto* toolbar = main.findChild<Toolbar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    // A separate state, handed only to ShowGroups: the window's own settings stay as they are.
    // Only the File group is turned off, and the enum value serves as the index.
    vm::WindowState window;
    window.toolbarGroups[static_cast<std::size_t>(vm::ToolbarGroup::File)] = false;
    toolbar->ShowGroups(window);
    EXPECT_FALSE(toolbar->GroupShown(vm::ToolbarGroup::File));
    EXPECT_TRUE(toolbar->GroupShown(vm::ToolbarGroup::Edit));
    EXPECT_FALSE(toolbar->Entry(4)->isVisible());  // the group's separator goes with it
    EXPECT_FALSE(toolbar->Entry(6)->isVisible());
    EXPECT_TRUE(toolbar->Entry(31)->isVisible());
    // Toolbar buttons and menu items can share one QAction, and hiding that action would remove it
    // from the menu as well. A group must therefore hide its toolbar entries and leave the actions
    // visible.
    EXPECT_TRUE(main.findChild<QAction*>("MSG11")->isVisible());
}

TEST(MainWindow, TopicsOpensTheGuideBesideTheProgram) {
    TempFolder temp;
    FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    main.RunCommand(vm::Command::HelpTopics);
    // Looked up by type alone, with no name. It can be found here only because the help window is
    // a child of the main window.
    EXPECT_NE(main.findChild<HelpWindow*>(), nullptr);
}

// The columns of a kind of listing (widths, order, the sort clicked) and the place the user
// was in come back at the next start.
TEST(MainWindow, ColumnsAndThePlaceComeBackAtTheNextStart) {
    DemoFolder demo;
    FakePrompts prompts;
    int fromWidth = 0;
    {
        // The inner block ends the first window's life before the second one is built, so what the
        // second shows can only have come through the saved settings.
        MainWindow main(demo.root, &prompts);
        main.show();
        main.Start();
        Settle();
        vm::AppContext& ctx = main.Context();
        for (const char* key : {"DEMO", "DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
        main.SyncViews();
        QTreeView* lista = main.Browser()->Lista();
        // 37 pixels more than the present width, so that the value found later cannot simply be
        // the default one.
        fromWidth = lista->columnWidth(1) + 37;
        lista->setColumnWidth(1, fromWidth);
        // moveSection takes places on screen and not column numbers: visualIndex(4) finds where
        // column 4 stands now, and 1 is the second place. After the restart logicalIndex(1) must
        // therefore give 4.
        lista->header()->moveSection(lista->header()->visualIndex(4), 1);  // Date after ID
        vm::SortListByColumn(ctx.browser, ctx.events, 2);                  // To
        main.close();
    }
    MainWindow again(demo.root, &prompts);
    again.show();
    again.Start();
    Settle();
    vm::AppContext& ctx = again.Context();
    // The place comes back as the board, with the packet selected in its list but not opened. The
    // test therefore opens the packet and the area itself before it looks at the columns.
    EXPECT_EQ(ctx.browser.tree.selectedKey, "DEMO");
    ASSERT_TRUE(ctx.browser.list.HasSelection());
    EXPECT_EQ(ctx.browser.list.Selected()->key, "DEMO.MO1");
    for (const char* key : {"DEMO.MO1", "DEMO.MO1:1"}) vm::OpenNode(ctx, key);
    again.SyncViews();
    QTreeView* lista = again.Browser()->Lista();
    EXPECT_EQ(lista->columnWidth(1), fromWidth);
    EXPECT_EQ(lista->header()->logicalIndex(1), 4);
    EXPECT_EQ(ctx.browser.list.sortColumn, 2);
    const auto& rows = ctx.browser.list.Rows();
    // Neighbours may be equal, since several messages can have the same addressee; the order must
    // just never go down.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].Cell(2), rows[i].Cell(2));
    // Another kind of listing keeps its own columns.
    vm::OpenNode(ctx, "DEMO:outbox");
    again.SyncViews();
    // In the outbox the second place still holds column 1: the move made in the message listing
    // has not spread to it.
    EXPECT_EQ(lista->header()->logicalIndex(1), 1);
}

TEST(MainWindow, ClosingWritesTheSettings) {
    TempFolder temp;
    FakePrompts prompts;
    {
        MainWindow main(temp.Path(), &prompts);
        main.Start();
        main.show();
        // Both positions and the flipped view are looked for in the file below, so each is set
        // before close(), which has the settings written.
        main.Browser()->SetSplitters(2400, 3900);
        main.RunCommand(vm::Command::TextView);
        main.close();
    }
    const auto ini = vm::ReadWholeFile(temp.Path() / "Velmorinth.ini");
    ASSERT_TRUE(ini.has_value());
    EXPECT_NE(ini->find("[Velmorinth]"), std::string::npos);
    // The space after the equals sign is part of what is compared, so a change in how values are
    // written fails here even if they still read back correctly.
    EXPECT_NE(ini->find("HorRazio= 2400"), std::string::npos);
    EXPECT_NE(ini->find("VerRazio= 3900"), std::string::npos);
    EXPECT_NE(ini->find("ViewExtend= 0"), std::string::npos);

    // The next start takes them back.
    MainWindow again(temp.Path(), &prompts);
    again.Start();
    // An exact comparison is enough, because whole numbers of this size pass through text and
    // double without rounding.
    EXPECT_DOUBLE_EQ(again.Browser()->HorRazio(), 2400);
    EXPECT_FALSE(again.findChild<QAction*>("TB24")->isChecked());
}

}  // namespace
}  // namespace vm::shell
