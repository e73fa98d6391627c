// The command surface in the real window: every item reaches a command, and the enabled states
// follow the node and the row the user selects in the tree and the list.
#include "model/command_surface.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <set>

#include "shell/main_window.h"
#include "shell/tree_model.h"
#include "shell_fixture.h"

namespace vm::shell {
namespace {

using testing::ClickIndex;
using testing::DemoFolder;
using testing::Settle;

// Checks three tables against the real window: the commands, the toolbar buttons and the popup
// menus. A new entry in one of them fails here until the window has both a handler and, where one
// is expected, an action of the right name.
TEST(CommandSurface, EveryMenuItemButtonAndPopupItemRunsACommand) {
    vm::testing::TempFolder temp;
    vm::testing::FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    for (vm::Command command : vm::AllCommands()) {
        EXPECT_TRUE(main.HasCommand(command)) << vm::ObjectNameOf(command);
        if (command == vm::Command::OpenListItem) continue;  // the popups' own
        const auto* action = main.findChild<QAction*>(vm::ObjectNameOf(command));
        ASSERT_NE(action, nullptr) << vm::ObjectNameOf(command);
        EXPECT_EQ(CommandOf(action), command);
    }
    for (const auto& b : vm::ToolbarButtons()) {
        if (!b.command) continue;  // a separator
        EXPECT_TRUE(main.HasCommand(*b.command)) << b.index;
    }
    // Popup items name the command they run; only `NEW1` decides by the selected node.
    // The popups share names with main menus (`MSG0`): they are looked up on `frmMenu`.
    auto* frmMenu = main.findChild<QWidget*>("frmMenu");
    // Stops the test here, since each popup below is looked up through this pointer.
    ASSERT_NE(frmMenu, nullptr);
    int popupItems = 0;
    for (const auto& menu : vm::PopupMenus()) {
        auto* popup = frmMenu->findChild<QMenu*>(QString::fromStdString(menu.name));
        ASSERT_NE(popup, nullptr) << menu.name;
        // The search is recursive, so it also meets items of nested menus. Separators and entries
        // that merely open a submenu run nothing themselves and are not counted.
        for (QAction* a : popup->findChildren<QAction*>()) {
            if (a->isSeparator() || a->menu()) continue;
            ++popupItems;
            const auto runs = CommandOf(a);
            if (a->objectName() == "NEW1") {
                EXPECT_FALSE(runs.has_value());
                continue;
            }
            ASSERT_TRUE(runs.has_value()) << menu.name << " " << a->objectName().toStdString();
            EXPECT_TRUE(main.HasCommand(*runs)) << a->objectName().toStdString();
        }
    }
    // A fixed total keeps the loop from passing on menus that came up empty. It has to change
    // whenever a popup item is added or removed.
    EXPECT_EQ(popupItems, 34);
    for (auto command :
         {vm::Command::NewBbs, vm::Command::NewMessage, vm::Command::AddAddressBookEntry})
        EXPECT_TRUE(main.HasCommand(command));
}

TEST(CommandSurface, ToolbarHoldsTheCatalogueInOrderWithItsTooltips) {
    vm::testing::TempFolder temp;
    vm::testing::FakePrompts prompts;
    MainWindow main(temp.Path(), &prompts);
    int buttons = 0;
    for (const auto& b : vm::ToolbarButtons()) {
        if (b.kind == vm::ToolbarKind::Separator) continue;
        ++buttons;
        // The catalogue's index is part of the object name, so the button with index 24 is
        // "Toolbar1_24". Separators use up indexes too, which leaves gaps in the numbers.
        auto* button = main.findChild<QToolButton*>(QStringLiteral("Toolbar1_%1").arg(b.index));
        ASSERT_NE(button, nullptr) << b.index;
        EXPECT_EQ(button->toolTip().toStdString(), b.tooltip);
        // The button carries the menu item's own action, which is why enabling the item enables
        // the button as well.
        EXPECT_EQ(button->defaultAction()->objectName().toStdString(),
                  vm::ObjectNameOf(*b.command));
        EXPECT_FALSE(button->icon().isNull()) << b.index;
    }
    EXPECT_EQ(buttons, 23);
    // The catalogue has 33 entries, of which 23 are buttons and 10 separators.
    EXPECT_EQ(vm::ToolbarButtons().size(), 33u);
    // The view pair: pressing one releases the other.
    auto* extended = main.findChild<QToolButton*>("Toolbar1_24");
    auto* text = main.findChild<QToolButton*>("Toolbar1_25");
    // Text is pressed first and extended second, so the second click has to undo what the first
    // one did, and the flag in the context must follow it.
    text->click();
    Settle();
    EXPECT_TRUE(text->isChecked());
    EXPECT_FALSE(extended->isChecked());
    extended->click();
    Settle();
    EXPECT_TRUE(extended->isChecked());
    EXPECT_FALSE(text->isChecked());
    EXPECT_TRUE(main.Context().window.viewExtended);
}

// The items switched on after a tree selection; every other command of the table is off.
struct NodeStates {
    vm::NodeKind kind;
    // Object names of the actions expected to be on. A name from TableCommands that is absent here
    // is expected to be off, so an empty set means all of them are off.
    std::set<std::string> on;
};

// The actions SelectingEachNodeKindSetsTheTablesStates checks for each node kind. Object names are
// case-sensitive, so the lower-case "msg6" and "msg7" must stay as they are. The list is built
// once, on first use, and handed out by reference.
const std::vector<std::string>& TableCommands() {
    static const std::vector<std::string> names{
        "MSG1",  "BOOK2", "EDIT3", "MSG10", "MSG11", "BOOK1", "BOOK3", "BOOK4", "EDIT1",
        "EDIT2", "EDIT4", "EDIT5", "EDIT6", "MSG2",  "MSG3",  "MSG5",  "msg6",  "msg7",
        "MSG8",  "MSG9",  "MSG12", "MSG13", "MSG14", "MSG19", "BBS3",  "BBS5",  "BBS6"};
    return names;
}

// Runs the main window on a demo folder and moves through it by mouse clicks, so a test sees the
// states a user would. Select and SelectRow confirm that the click reached the browser's state,
// and ActionOn and ButtonOn read the result.
class WalkedWindow : public ::testing::Test {
  protected:
    // The window is sized and shown before anything is clicked, since a click needs a visible row
    // with a place on the screen.
    void SetUp() override {
        main.resize(1000, 700);
        main.show();
        main.Start();
        Settle();
        // Open the BBS and its packet, so every kind of node is in the tree.
        Select("DEMO");
        // The order counts: selecting the BBS brings its packet into the tree, and selecting the
        // packet opens it.
        Select("DEMO.MO1");
        ASSERT_EQ(main.Context().browser.openPacketMarker, "DEMO.MO1");
    }

    QTreeView* Packets() { return main.findChild<QTreeView*>("Packets"); }
    QTreeView* Lista() { return main.findChild<QTreeView*>("Lista"); }

    // Gives the first node of that kind in the tree's order, or an empty key when there is none,
    // so callers check for an empty key or let Select fail on it.
    std::string KeyOfKind(vm::NodeKind kind) {
        for (const auto& node : main.Context().browser.tree.Nodes())
            if (node.kind == kind) return node.key;
        return {};
    }

    // Selects a node the way the user does: a click on it in the tree.
    void Select(const std::string& key) {
        // The cast holds only while the view shows a TreeModel directly, with no proxy model in
        // between. A failed ASSERT leaves this helper alone; the calling test runs on.
        auto* model = static_cast<TreeModel*>(Packets()->model());
        const QModelIndex index = model->IndexOfKey(key);
        ASSERT_TRUE(index.isValid()) << key;
        ClickIndex(Packets(), index);
        ASSERT_EQ(main.Context().browser.tree.selectedKey, key);
    }

    void SelectRow(int row) {
        ASSERT_GT(Lista()->model()->rowCount(), row);
        ClickIndex(Lista(), Lista()->model()->index(row, 0));
        ASSERT_EQ(main.Context().browser.list.selected, row);
    }

    // ASSERT macros work only in functions that return void, so a missing action is recorded with
    // EXPECT and then counts as off.
    bool ActionOn(const std::string& name) {
        auto* action = main.findChild<QAction*>(QString::fromStdString(name));
        EXPECT_NE(action, nullptr) << name;
        return action && action->isEnabled();
    }
    bool ButtonOn(int index) {
        auto* button = main.findChild<QToolButton*>(QStringLiteral("Toolbar1_%1").arg(index));
        EXPECT_NE(button, nullptr) << index;
        return button && button->isEnabled();
    }

    // The folder and the prompts stand above the window because it takes both when it is built.
    // Members are destroyed in reverse order, so they also outlive it.
    DemoFolder demo;
    vm::testing::FakePrompts prompts;
    MainWindow main{demo.root, &prompts};
};

TEST_F(WalkedWindow, SelectingEachNodeKindSetsTheTablesStates) {
    const std::vector<NodeStates> table{
        {vm::NodeKind::Computer, {}},
        {vm::NodeKind::Bbs, {"MSG1"}},
        {vm::NodeKind::Packet, {"MSG1"}},
        {vm::NodeKind::Outbox, {"MSG1"}},
        {vm::NodeKind::AddressBook, {"MSG1", "BOOK2", "MSG10", "MSG11"}},
        {vm::NodeKind::Area, {"MSG1"}},
        {vm::NodeKind::Personal, {"MSG1"}},
        {vm::NodeKind::AreaConfig, {}},
        {vm::NodeKind::NewFiles, {"MSG1", "EDIT3", "MSG10", "MSG11"}},
    };
    for (const auto& row : table) {
        const std::string key = KeyOfKind(row.kind);
        ASSERT_FALSE(key.empty()) << static_cast<int>(row.kind);
        Select(key);
        for (const auto& name : TableCommands())
            EXPECT_EQ(ActionOn(name), row.on.count(name) > 0) << key << " " << name;
        // The buttons share their items' state.
        EXPECT_EQ(ButtonOn(16), row.on.count("MSG1") > 0) << key;
        EXPECT_EQ(ButtonOn(6), row.on.count("MSG10") > 0) << key;
        EXPECT_EQ(ButtonOn(9), row.on.count("EDIT3") > 0) << key;
        // These two buttons wait for a selected list row, and only tree nodes are clicked here.
        // SelectingARowSetsItsStates shows them coming on.
        EXPECT_FALSE(ButtonOn(17)) << key;
        EXPECT_FALSE(ButtonOn(14)) << key;
    }
    // Moving back through the history switches Back and Forward as the history stands.
    EXPECT_TRUE(ButtonOn(2));
    // The walk clicked from node to node without going back, so nothing lies ahead in the history.
    EXPECT_FALSE(ButtonOn(3));
}

TEST_F(WalkedWindow, SelectingARowSetsItsStates) {
    Select(KeyOfKind(vm::NodeKind::Area));
    SelectRow(0);
    for (const char* name : {"BOOK1", "MSG1", "MSG2", "MSG8", "MSG5", "msg6", "msg7", "MSG19",
                             "MSG10", "MSG11", "EDIT6", "EDIT3"})
        EXPECT_TRUE(ActionOn(name)) << name;
    for (const char* name : {"BOOK2", "BOOK3", "BOOK4", "MSG3", "MSG12", "MSG13", "MSG14", "BBS3"})
        EXPECT_FALSE(ActionOn(name)) << name;
    EXPECT_TRUE(ButtonOn(17));
    EXPECT_FALSE(ButtonOn(22));

    Select("MyComputer");
    // Checked before the row is clicked: moving to another node alone must not switch the button
    // on.
    EXPECT_FALSE(ButtonOn(14));
    SelectRow(0);
    EXPECT_TRUE(ActionOn("BBS3"));
    EXPECT_TRUE(ButtonOn(14));

    // KeyOfKind reads the tree as it stands, so the BBS is opened again before the key of its
    // AreaConfig node is looked up.
    Select("DEMO");
    Select(KeyOfKind(vm::NodeKind::AreaConfig));
    EXPECT_FALSE(ActionOn("BBS5"));
    SelectRow(0);
    EXPECT_TRUE(ActionOn("BBS5"));
    EXPECT_TRUE(ActionOn("BBS6"));
}

}  // namespace
}  // namespace vm::shell
