// The menu bar of Main and the popup menus of `frmMenu`, built from the core's catalogue. Each
// QAction is named after its item, so the commands and the tests find it by that name.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

#include "model/command.h"
#include "model/popup_rules.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vm::shell {

using ActionMap = std::map<std::string, QAction*>;

// The command an action runs: that of its menu item or button, or for a popup item the one it
// runs as (none for `NEW1`, a code page item and a submenu).
std::optional<vm::Command> CommandOf(const QAction* action);
void SetCommandOf(QAction* action, vm::Command command);
// The code page of an item of "&Code Page"; nullptr for any other action.
const char* CodePageOf(const QAction* action);

// Fills the menu bar; the actions of the main items land in `actions` by item name.
void BuildMainMenus(QMenuBar* bar, ActionMap& actions);

// The popup menus as children of `frmMenu`, by popup name. Each item carries the command it
// runs (CommandOf).
std::map<std::string, QMenu*> BuildPopupMenus(QWidget* frmMenu);

// The popup of the listing's column headers (`HDR0`), a child of `frmMenu` outside the popups
// above; its items carry their commands too.
QMenu* BuildHeaderPopup(QWidget* frmMenu);

// Prepares a popup as the rules chose (hidden and disabled items, captions, default item).
void PreparePopup(QMenu* popup, const vm::PopupChoice& choice);

}  // namespace vm::shell
