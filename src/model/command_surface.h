// The command surface as data: every menu of `Main`, the popup menus of `frmMenu` and the
// buttons of `Toolbar1`, which the shell turns into widgets, plus the rules that switch the
// commands on and off as the selection moves. Command states live in Browser::commands, by
// Command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/app_context.h"
#include "model/command.h"
#include "model/kinds.h"
#include "settings/settings.h"

namespace vm {

struct MenuItem {
    std::string name;      // objectName of the item
    std::string caption;   // with its "&"
    std::string shortcut;  // a real accelerator ("Ctrl+P"); empty when none
    bool checkable = false;
    bool separatorBefore = false;
    std::string separatorName;  // objectName of that separator line
    // Shown after a Tab in the caption; the key itself acts on the focused text box, so the
    // shell must not bind it (the Edit menu).
    std::string hint;
    bool enabledAtStart = true;
    bool visible = true;  // `MSG9` is never shown: its tick is the edit mode
    // The command the item runs: a main menu item's own, a popup item's that of a main menu
    // item (or OpenListItem); none for a submenu, a code page item and `NEW1`, whose command
    // depends on the selected node (NewItemCommand).
    std::optional<Command> command;
    const char* codePage = nullptr;  // the page of an item of "&Code Page" (`BBS30`)
    std::vector<MenuItem> submenu;   // non-empty for a submenu (`BBS21`, `BBS7`, `MSG20`, `MSG4`)
    std::string helpText;            // the status-bar line of the reader's own commands below
};

struct Menu {
    std::string name;
    std::string caption;
    std::vector<MenuItem> items;
};

enum class ToolbarKind { Separator, Button, Toggle };

// One entry of `Toolbar1`; separators are entries of their own because the index of every
// entry is what a click dispatches on.
struct ToolbarButton {
    int index;                       // 1..33
    std::string tooltip;             // exactly as shown; "" for a separator
    std::optional<Command> command;  // none for a separator
    ToolbarGroup group;              // meaningless when alwaysShown
    std::string icon;                // freedesktop icon theme name; "" for a separator
    // True on the first button after a separator entry, for builders that skip separators.
    bool separatorBefore = false;
    ToolbarKind kind = ToolbarKind::Button;
    bool alwaysShown = false;  // entries 30-33 belong to no group
    bool enabledAtStart = true;
    int widthTwips = 0;  // a separator of a given width (entry 32); 0 the toolkit's default
};

const std::vector<Menu>& MainMenus();
const std::vector<Menu>& PopupMenus();  // frmMenu: BBS0, NEW0, MSG0, REP0, ...
const std::vector<ToolbarButton>& ToolbarButtons();

// Lookups over the catalogue; nullptr when there is no such entry.
const Menu* FindPopupMenu(const std::string& popupName);
// The item of a code page in the Bbs menu's "&Code Page" submenu (`BBS30`).
std::string CodePageItem(const char* codePage);

const MenuItem* FindMenuItem(const std::string& itemName);  // main menus, submenus included
const ToolbarButton* FindToolbarButton(int index);

// The reader's own commands beyond that catalogue (finding, reading on, threads): the items the
// shell appends to a main menu, the popup of the listing's column headers, and toolbar buttons
// after the last entry.
struct MenuAdditions {
    std::string menu;  // the main menu they end
    std::vector<MenuItem> items;
};
const std::vector<MenuAdditions>& ReaderMenuItems();
const Menu& ListingHeaderPopup();  // `HDR0`
const std::vector<ToolbarButton>& ReaderToolbarButtons();
std::vector<Command> ReaderCommands();
const MenuItem* FindReaderItem(const std::string& itemName);

// The caption the shell shows: the caption, and for an item with a hint, a Tab and the hint.
std::string DisplayCaption(const MenuItem& item);

// Whether a toolbar entry is shown under the group settings: a hidden group takes its leading
// separator with it.
bool ToolbarEntryVisible(const ToolbarButton& button, const WindowState& window);

// The facts the command states start from: no node opened, no history, the view pair (TB24 /
// TB25) down as the view mode says.
void InitialCommandState(AppContext& ctx);

// Buttons 24 and 25: pressing one releases the other; the mode applies to the next row shown.
void SelectViewMode(Browser& browser, WindowState& window, bool extended);

// A node of this kind was opened, before its listing: no row of it shown yet.
void NoteNodeOpened(Browser& browser, ProgramFolder& folder, NodeKind kind);
// A row of the listing is being shown (under a selected node); what it says of its thread is
// not known until it is read.
void NoteRowShown(Browser& browser);

}  // namespace vm
