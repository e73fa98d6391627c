#include "model/command_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "support/fakes.h"

namespace vm {
namespace {

using testing::TestApp;
using Names = std::set<std::string>;

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The state tables speak of items by their objectNames.
Command Cmd(const std::string& name) {
    const auto command = CommandNamed(name);
    EXPECT_TRUE(command.has_value()) << name;
    return command.value_or(Command::OpenListItem);
}

std::string NameOf(const std::optional<Command>& command) {
    return command ? ObjectNameOf(*command) : "";
}

void CollectCommands(const std::vector<MenuItem>& items, std::vector<std::string>& out) {
    for (const auto& item : items) {
        if (!item.submenu.empty())
            CollectCommands(item.submenu, out);
        else if (item.command)
            out.push_back(item.name);
    }
}

// The commands of the catalogue: the main menu items that run one and the toolbar buttons of
// their own (the reader's additions apart).
std::vector<std::string> AllCommandNames() {
    std::vector<std::string> names;
    for (const auto& menu : MainMenus()) CollectCommands(menu.items, names);
    for (const auto& b : ToolbarButtons())
        if (b.command && !FindMenuItem(ObjectNameOf(*b.command)))
            names.push_back(ObjectNameOf(*b.command));
    return names;
}

TEST(CommandCatalogue, MainMenusHoldEveryItem) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> menus{
        {"FILE0", {"MSG11", "MSG10", "FILE1", "FILE2"}},
        {"EDIT0", {"EDIT1", "EDIT2", "EDIT3", "EDIT4", "EDIT5", "EDIT6"}},
        {"bbs0", {"BBS1", "BBS3", "BBS4", "BBS21", "BBS30", "BBS7"}},
        {"MSG0", {"MSG1", "MSG2", "MSG8", "MSG13", "MSG9", "MSG12", "MSG14", "MSG3", "MSG20"}},
        {"BOOK0", {"BOOK1", "BOOK2", "BOOK3", "BOOK4"}},
        {"TOOL0", {"TOOL3", "TOOL5", "TOOL4"}},
        {"HELP0", {"HELP1", "HELP2"}},
    };
    const auto& main = MainMenus();
    ASSERT_EQ(main.size(), menus.size());
    for (std::size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(main[m].name, menus[m].first);
        std::vector<std::string> names;
        for (const auto& item : main[m].items) names.push_back(item.name);
        EXPECT_EQ(names, menus[m].second) << menus[m].first;
    }
    for (const char* name :
         {"BBS5", "BBS6", "BBS8", "BBS9", "BBS10", "MSG5", "msg6", "msg7", "MSG19"})
        EXPECT_NE(FindMenuItem(name), nullptr) << name;
    ASSERT_EQ(FindMenuItem("MSG20")->submenu.size(), 4u);
    EXPECT_EQ(FindMenuItem("MSG20")->submenu[3].caption, "Forwarded");
    EXPECT_EQ(FindMenuItem("BBS21")->submenu[1].caption, "Reset &area subscription");
}

TEST(CommandCatalogue, CaptionsShortcutsAndSeparators) {
    EXPECT_EQ(MainMenus()[2].caption, "&Bbs");
    EXPECT_EQ(FindMenuItem("MSG10")->caption, "&Print");
    EXPECT_EQ(FindMenuItem("MSG10")->shortcut, "Ctrl+P");
    EXPECT_TRUE(FindMenuItem("MSG10")->separatorBefore);
    EXPECT_EQ(FindMenuItem("MSG10")->separatorName, "SEP20");
    EXPECT_EQ(FindMenuItem("MSG19")->caption, "Forwarded");
    EXPECT_EQ(FindMenuItem("HELP2")->caption, "&About Velmorinth...");
    EXPECT_EQ(FindMenuItem("HELP1")->shortcut, "F1");
    EXPECT_EQ(FindMenuItem("MSG8")->shortcut, "Ctrl+F");
    EXPECT_EQ(FindMenuItem("EDIT6")->shortcut, "Ctrl+A");
    // The Edit hints are shown, never bound: the keys go to the focused text box.
    EXPECT_EQ(FindMenuItem("EDIT3")->shortcut, "");
    EXPECT_EQ(DisplayCaption(*FindMenuItem("EDIT1")), "&Undo\tCtrl+Z");
    EXPECT_EQ(DisplayCaption(*FindMenuItem("EDIT5")), "C&lear\tDel");
    EXPECT_EQ(DisplayCaption(*FindMenuItem("EDIT6")), "&Select All");

    const MenuItem& body = *FindMenuItem("MSG9");
    EXPECT_TRUE(body.checkable);
    EXPECT_FALSE(body.visible);
    EXPECT_FALSE(FindMenuItem("MSG12")->enabledAtStart);
    EXPECT_FALSE(FindMenuItem("MSG14")->enabledAtStart);
    EXPECT_TRUE(FindMenuItem("MSG3")->enabledAtStart);
}

TEST(CommandCatalogue, PopupMenusHoldTheirItems) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> popups{
        {"BBS0", {"BBS3", "BBS1", "BBS2"}},
        {"NEW0", {"New2", "NEW1"}},
        {"MSG0", {"MSG1", "MSG2", "MSG3", "MSG4", "MSG10"}},
        {"REP0", {"REP1", "REP2", "REP3", "REP4", "REP5", "REP6", "REP9"}},
        {"ADD0", {"ADD1", "ADD2", "ADD3"}},
        {"MW0", {"MW1", "MW2"}},
        {"MR0", {"MR1", "MR3", "MR4", "MR5", "MR6", "MR8"}},
        {"OPEN0", {"OPEN1"}},
        {"AREA0", {"AREA1", "AREA2"}},
    };
    for (const auto& [name, items] : popups) {
        const Menu* popup = FindPopupMenu(name);
        ASSERT_NE(popup, nullptr) << name;
        std::vector<std::string> names;
        for (const auto& item : popup->items) names.push_back(item.name);
        EXPECT_EQ(names, items) << name;
    }
    const Menu& rep = *FindPopupMenu("REP0");
    EXPECT_EQ(rep.items[1].caption, "&Foward");
    EXPECT_EQ(rep.items[3].command, Command::SaveChanges);
    EXPECT_EQ(rep.items[6].separatorName, "REP8");
    const Menu& msg = *FindPopupMenu("MSG0");
    EXPECT_EQ(msg.items[2].command,
              Command::Forward);  // "&Forward" of the popup is the menu's forward
    ASSERT_EQ(msg.items[3].submenu.size(), 4u);
    EXPECT_EQ(msg.items[3].submenu[3].caption, "&Forwarded");
    EXPECT_EQ(msg.items[3].submenu[3].command, Command::MarkForwarded);
    EXPECT_EQ(FindPopupMenu("BBS0")->items[2].command,
              Command::RemoveBbs);  // "&Remove" is RemoveBbs
    EXPECT_EQ(FindPopupMenu("MR0")->items[4].caption, "&Delete");
    EXPECT_EQ(FindPopupMenu("MR0")->items[4].command, Command::Clear);  // Clear
}

// Every name a popup item or a button runs as must be a command of the menus, or the shell
// would wire it to nothing.
TEST(CommandCatalogue, EveryRunsAsNamesACommand) {
    const auto names = AllCommandNames();
    std::function<void(const std::vector<MenuItem>&)> check = [&](const auto& items) {
        for (const auto& item : items) {
            if (!item.submenu.empty()) {
                check(item.submenu);
            } else if (item.name == "NEW1") {
                EXPECT_FALSE(item.command.has_value());
            } else if (item.command != Command::OpenListItem) {
                EXPECT_TRUE(Contains(names, NameOf(item.command))) << item.name;
            }
        }
    };
    for (const auto& popup : PopupMenus()) check(popup.items);
    for (const auto& b : ToolbarButtons())
        if (b.kind != ToolbarKind::Separator) {
            EXPECT_TRUE(Contains(names, NameOf(b.command))) << b.index;
        }
    // Submenus and separators are not commands.
    EXPECT_FALSE(Contains(names, "MSG20"));
    EXPECT_FALSE(Contains(names, "SEP20"));
}

TEST(CommandCatalogue, ToolbarEntries) {
    const std::vector<std::pair<int, std::string>> tooltips{
        {2, "Go back"},
        {3, "Go forward"},
        {5, "Save to file"},
        {6, "Print"},
        {8, "Cut"},
        {9, "Copy"},
        {10, "Paste"},
        {11, "Undo"},
        {13, "New BBS"},
        {14, "Delete BBS"},
        {16, "New message"},
        {17, "Reply message"},
        {18, "Forward message"},
        {19, "Edit message body"},
        {20, "Save message"},
        {21, "Add tagline to message"},
        {22, "Delete message"},
        {24, "View messages in extended mode"},
        {25, "View messages in text mode"},
        {27, "Add entry to userbook"},
        {28, "Edit userbook entry"},
        {29, "Delete userbook entry"},
        {31, "Help"},
    };
    const auto& bar = ToolbarButtons();
    ASSERT_EQ(bar.size(), 33u);
    std::size_t buttons = 0;
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i].index, static_cast<int>(i) + 1);
        if (bar[i].kind == ToolbarKind::Separator) {
            EXPECT_TRUE(bar[i].tooltip.empty()) << bar[i].index;
            continue;
        }
        ++buttons;
        EXPECT_FALSE(bar[i].icon.empty()) << bar[i].index;
    }
    EXPECT_EQ(buttons, tooltips.size());
    for (const auto& [index, tooltip] : tooltips)
        EXPECT_EQ(FindToolbarButton(index)->tooltip, tooltip) << index;

    EXPECT_EQ(FindToolbarButton(2)->command, Command::GoBack);
    EXPECT_EQ(FindToolbarButton(14)->command, Command::RemoveBbs);
    EXPECT_EQ(FindToolbarButton(19)->command, Command::EditHeader);
    EXPECT_EQ(FindToolbarButton(27)->command, Command::AddToAddressBook);
    EXPECT_EQ(FindToolbarButton(24)->kind, ToolbarKind::Toggle);
    EXPECT_FALSE(FindToolbarButton(3)->enabledAtStart);
    EXPECT_FALSE(FindToolbarButton(20)->enabledAtStart);
    EXPECT_EQ(FindToolbarButton(32)->widthTwips, 200);
    EXPECT_TRUE(FindToolbarButton(16)->separatorBefore);
    EXPECT_FALSE(FindToolbarButton(17)->separatorBefore);
    EXPECT_EQ(FindToolbarButton(34), nullptr);
}

TEST(CommandCatalogue, HidingAGroupTakesItsSeparator) {
    WindowState window;
    // The lambda holds the window by reference, so each call shows the groups as they are set at
    // that moment.
    auto visible = [&] {
        std::vector<int> shown;
        for (const auto& b : ToolbarButtons())
            if (ToolbarEntryVisible(b, window)) shown.push_back(b.index);
        return shown;
    };
    EXPECT_EQ(visible().size(), 33u);

    window.toolbarGroups[static_cast<std::size_t>(ToolbarGroup::Navigation)] = false;
    window.toolbarGroups[static_cast<std::size_t>(ToolbarGroup::View)] = false;
    const auto shown = visible();
    EXPECT_EQ(shown.front(), 4);  // the File group's separator now leads
    for (int gone : {1, 2, 3, 23, 24, 25})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0) << gone;
    for (int kept : {22, 26, 30, 31, 32, 33})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), kept), 1) << kept;

    for (auto& g : window.toolbarGroups) g = false;
    // These four belong to no group that can be hidden, so they outlast the others.
    EXPECT_EQ(visible(), (std::vector<int>{30, 31, 32, 33}));
}

TEST(CommandState, StartStateAndViewPair) {
    TestApp app;
    app.window.viewExtended = false;
    InitialCommandState(app.ctx);
    const Browser& b = app.browser;
    for (const char* off : {"MSG12", "MSG14", "TB2", "TB3"})
        EXPECT_FALSE(b.Enabled(Cmd(off))) << off;
    for (const char* on : {"MSG1", "MSG3", "BBS8", "HELP1", "TB24"})
        EXPECT_TRUE(b.Enabled(Cmd(on)));
    EXPECT_FALSE(b.State(Command::EditBody).visible);
    EXPECT_FALSE(b.State(Command::EditBody).checked);
    EXPECT_FALSE(b.State(Command::ExtendedView).checked);
    EXPECT_TRUE(b.State(Command::TextView).checked);

    SelectViewMode(app.ctx.browser, app.ctx.window, true);
    EXPECT_TRUE(app.window.viewExtended);
    EXPECT_TRUE(b.State(Command::ExtendedView).checked);
    EXPECT_FALSE(b.State(Command::TextView).checked);
}

// The commands the node tables speak of; every other command keeps its state at start.
const std::vector<std::string> kRuled{"MSG1",  "BOOK2", "EDIT3", "MSG10", "MSG11", "BOOK1", "BOOK3",
                                      "BOOK4", "EDIT1", "EDIT2", "EDIT4", "EDIT5", "EDIT6", "MSG2",
                                      "MSG3",  "MSG5",  "msg6",  "msg7",  "MSG8",  "MSG9",  "MSG12",
                                      "MSG13", "MSG14", "MSG19", "BBS3",  "BBS5",  "BBS6"};

Names EnabledAmong(const Browser& b, const std::vector<std::string>& names) {
    Names on;
    for (const auto& n : names)
        if (b.Enabled(Cmd(n))) on.insert(n);
    return on;
}

// A fresh program with a node of this kind selected and opened.
void OpenKind(TestApp& app, NodeKind kind) {
    InitialCommandState(app.ctx);
    app.browser.tree.Add("", "node", "Node", kind);
    app.browser.tree.selectedKey = "node";
    NoteNodeOpened(app.ctx.browser, app.ctx.folder, kind);
}

TEST(CommandState, NodeSelectionTable) {
    const std::vector<std::pair<NodeKind, Names>> table{
        {NodeKind::Computer, {}},
        {NodeKind::Bbs, {"MSG1"}},
        {NodeKind::Packet, {"MSG1"}},
        {NodeKind::Outbox, {"MSG1"}},
        {NodeKind::AddressBook, {"MSG1", "BOOK2", "MSG10", "MSG11"}},
        {NodeKind::Area, {"MSG1"}},
        {NodeKind::Personal, {"MSG1"}},
        {NodeKind::AreaConfig, {}},
        {NodeKind::NewFiles, {"MSG1", "EDIT3", "MSG10", "MSG11"}},
    };
    for (const auto& [kind, expected] : table) {
        TestApp app;
        OpenKind(app, kind);
        EXPECT_EQ(EnabledAmong(app.browser, kRuled), expected) << static_cast<int>(kind);
        // Commands outside the table keep their state at start; the history buttons follow
        // the history.
        for (const char* kept : {"BBS1", "BBS4", "FILE2", "TOOL4", "TB24"})
            EXPECT_TRUE(app.browser.Enabled(Cmd(kept))) << kept;
        EXPECT_FALSE(app.browser.Enabled(Command::GoBack));
        app.browser.commandFacts.canGoBack = true;
        EXPECT_TRUE(app.browser.Enabled(Command::GoBack));
    }
}

TEST(CommandState, ResetSubscriptionFollowsAreaChangeFile) {
    TestApp app;
    NoteNodeOpened(app.ctx.browser, app.ctx.folder, NodeKind::Computer);
    EXPECT_FALSE(app.browser.Enabled(Command::ResetAreaSubscription));

    std::ofstream(app.root / "Out" / "MYBBS.PDQ") << "x";
    for (NodeKind kind : {NodeKind::Computer, NodeKind::Area, NodeKind::AreaConfig}) {
        NoteNodeOpened(app.ctx.browser, app.ctx.folder, kind);
        EXPECT_TRUE(app.browser.Enabled(Command::ResetAreaSubscription)) << static_cast<int>(kind);
        EXPECT_FALSE(app.browser.Enabled(Command::ToggleAreaSubscription));
    }
}

struct RowCase {
    NodeKind node;
    Names enabled;   // switched on by showing a row
    Names disabled;  // switched off; all others as the node left them
};

TEST(CommandState, RowSelectionTable) {
    const std::vector<RowCase> table{
        {NodeKind::Computer, {"BBS3"}, {}},
        {NodeKind::Bbs, {}, {}},
        {NodeKind::Packet, {}, {}},
        {NodeKind::NewFiles, {}, {}},
        {NodeKind::Area,
         {"BOOK1", "MSG1", "MSG2", "MSG8", "MSG5", "msg6", "msg7", "MSG19", "MSG10", "MSG11",
          "EDIT6"},
         {"BOOK2", "BOOK3", "BOOK4", "MSG3", "MSG9", "MSG12", "MSG13", "MSG14", "BBS3"}},
        {NodeKind::Personal,
         {"BOOK1", "MSG1", "MSG2", "MSG8", "MSG5", "msg6", "msg7", "MSG19", "MSG10", "MSG11",
          "EDIT6"},
         {"BOOK2", "BOOK3", "BOOK4", "MSG3", "MSG9", "MSG12", "MSG13", "MSG14", "BBS3"}},
        {NodeKind::Outbox,
         {"BOOK1", "MSG1", "MSG3", "MSG8", "MSG9", "MSG13", "MSG10", "MSG11"},
         {"BOOK2", "BOOK3", "BOOK4", "MSG2", "MSG5", "msg6", "msg7", "MSG12", "MSG14", "BBS3"}},
        {NodeKind::AddressBook, {"BOOK2", "BOOK3", "BOOK4"}, {"BOOK1", "BBS3"}},
        {NodeKind::AreaConfig, {"BBS5", "BBS6"}, {}},
    };
    const auto all = AllCommandNames();
    for (const auto& c : table) {
        TestApp app;
        OpenKind(app, c.node);
        Names expected = EnabledAmong(app.browser, all);
        expected.insert(c.enabled.begin(), c.enabled.end());
        for (const auto& off : c.disabled) expected.erase(off);

        NoteRowShown(app.browser);
        EXPECT_EQ(EnabledAmong(app.browser, all), expected) << static_cast<int>(c.node);
    }
}

TEST(CommandState, RowSelectionWithoutSelectedNodeChangesNothing) {
    TestApp app;
    OpenKind(app, NodeKind::Area);
    app.browser.tree.selectedKey.clear();
    const Names before = EnabledAmong(app.browser, AllCommandNames());
    NoteRowShown(app.browser);
    EXPECT_EQ(EnabledAmong(app.browser, AllCommandNames()), before);
}

TEST(CommandState, EditModeSwitchesSaveTaglineAndEditCommands) {
    TestApp app;
    OpenKind(app, NodeKind::Outbox);
    NoteRowShown(app.browser);
    app.browser.commandFacts.textShown = true;  // the waiting message is in the pane
    const Names shown = EnabledAmong(app.browser, AllCommandNames());
    const std::vector<std::string> edit{"MSG12", "MSG14", "EDIT1", "EDIT2",
                                        "EDIT3", "EDIT4", "EDIT5", "EDIT6"};

    EXPECT_FALSE(app.browser.State(Command::RandomTagline).enabled);
    app.browser.commandFacts.editing = true;
    EXPECT_TRUE(app.browser.State(Command::EditBody).checked);
    EXPECT_TRUE(app.browser.State(Command::RandomTagline).enabled);  // as "Add &Tagline"
    Names editing = shown;
    editing.insert(edit.begin(), edit.end());
    EXPECT_EQ(EnabledAmong(app.browser, AllCommandNames()), editing);

    // Leaving it: the edit commands go, "&Copy" stays for the text shown.
    app.browser.commandFacts.editing = false;
    EXPECT_FALSE(app.browser.State(Command::EditBody).checked);
    EXPECT_EQ(EnabledAmong(app.browser, AllCommandNames()), shown);
    EXPECT_TRUE(shown.count("EDIT3"));
    for (const auto& name : edit) {
        if (name != "EDIT3") {
            EXPECT_FALSE(shown.count(name)) << name;
        }
    }
}

}  // namespace
}  // namespace vm
