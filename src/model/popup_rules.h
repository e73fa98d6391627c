// Which popup menu of `frmMenu` a right-click opens on `Lista` or `messaggio`, and how it is
// prepared (default item, hidden and disabled items, the caption of `NEW1`). The rules read the
// browser model only; the shell shows the row first when asked, then opens what they name.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/browser.h"
#include "model/command.h"
#include "model/kinds.h"

namespace vm {

struct PopupChoice {
    std::string popup;        // "" when no menu opens
    std::string defaultItem;  // shown in bold; "" when none
    std::set<std::string> hidden;
    std::set<std::string> disabled;               // every other item is enabled
    std::map<std::string, std::string> captions;  // items re-captioned before opening

    bool Opens() const { return !popup.empty(); }
    bool Enabled(const std::string& item) const { return !disabled.count(item); }
    bool Visible(const std::string& item) const { return !hidden.count(item); }
};

// A right-click on row `rowUnderMouse` of `Lista` (-1 for empty space): true when that row must
// first become the selected row and be shown (ShowListItem), because no row was shown since the
// listing was built or another row is selected. Rows are told apart by their keys: texts repeat
// (the blank texts of the Personal and New Files rows, message numbers across areas).
bool RightClickShowsRow(const Browser& browser, int rowUnderMouse);

// The popup for a right-click on `Lista`, after the row (if any) was shown.
PopupChoice ListaPopup(const Browser& browser, int rowUnderMouse);

// The popup for a right-click on `messaggio`.
PopupChoice MessaggioPopup(NodeKind selectedNode, bool textSelected, bool clipboardHasText);

// What `NEW1` of `NEW0` runs under the selected node: a new BBS, a new message, a new address
// book entry, or nothing.
std::optional<Command> NewItemCommand(NodeKind selectedNode);

}  // namespace vm
