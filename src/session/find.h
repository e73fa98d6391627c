// Finding messages across the areas of the packet and opening what was found: the search form's
// Find and the two thread commands.
#pragma once

#include "model/app_context.h"
#include "navigation/search.h"

namespace vm {

// The search form's Find: searches the open packet (or every packet of its BBS), keeps the hits
// of each packet for its Search Results node and opens the first such node. Marks are left as
// they were. `cancel` is read after each time pending events ran: the form's Stop sets it.
// Returns what was found; nothing is searched when no packet is open or the text is empty.
SearchOutcome SearchPackets(AppContext& ctx, const SearchRequest& request, const bool& cancel);

// "Go to &Original": shows the message of the packet whose MSGID the selected message's REPLY
// names, in its own area's listing, or in the listing on screen when that holds it. False
// (with a word in `Secondo`) when the packet has no such message.
bool GoToOriginal(AppContext& ctx);
// "&Replies": the messages of the packet whose REPLY names the selected message's MSGID, listed
// under the packet's Search Results node. False (with a word in `Secondo`) when none.
bool ListReplies(AppContext& ctx);

}  // namespace vm
