// Reading on: from the message shown to the next unread one of the listing, then of the next
// area of the packet with unread mail (Space at a message's end, "Next &Unread").
#pragma once

#include "model/app_context.h"

namespace vm {

// Selects and shows the next unread message; the tree and the list follow. False (with a word
// in `Secondo`) when the packet has no unread message left.
bool ShowNextUnread(AppContext& ctx);

}  // namespace vm
