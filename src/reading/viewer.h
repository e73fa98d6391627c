// The message viewer: showing the selected row of the contents list in the panes `messaggio`
// and `Info` (a message of the open packet, a waiting reply, a BBS, an address-book entry).
#pragma once

#include <string>
#include <string_view>

#include "model/app_context.h"

namespace vm {

// A row of Lista was selected: runs the unsaved-reply guard, sets the commands of a selected
// row, shows the row, turns an Unread message Read, and records the sender's address.
void ShowListItem(AppContext& ctx);

// The title of a message's area: the tree node's text, or for a listing of many areas
// (Personal Messages, Search Results) the title of the area's record in the INF copy.
std::string AreaTitle(const Browser& browser, const ProgramFolder& folder, long area);

// A text the door sent for the reader to show (the new-files list, a bulletin), in the message
// pane: drawn as the BBS drew it when it holds colour codes and the colours are on in the
// extended view, otherwise line by line.
void ShowDoorText(AppContext& ctx, std::string_view text);
// A bulletin row (the file of Work it names) in `messaggio`, as ShowDoorText shows it.
void ShowBulletin(AppContext& ctx, const Row& row);

}  // namespace vm
