// The message viewer: showing the selected row of the contents list in the panes `messaggio`
// and `Info` (a message of the open packet, a waiting reply, a BBS, an address-book entry).
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// A row of Lista was selected: runs the unsaved-reply guard, sets the commands of a selected
// row, shows the row, turns an Unread message Read, and records the sender's address.
void ShowListItem(AppContext& ctx);

// The title of a message's area: the tree node's text, or for a listing of many areas
// (Personal Messages, Search Results) the title of the area's record in the INF copy.
std::string AreaTitle(const Browser& browser, const ProgramFolder& folder, long area);

}  // namespace vm
