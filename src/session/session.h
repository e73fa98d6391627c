// The navigation tree `Packets`: resetting it, the one operation that opens a node, the history
// `Storia` with its Back and Forward steps, and opening the node a contents row stands for.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// Opens the node with this key (it must exist): history, the unsaved-reply guard, leaving the
// current context, the command states, the node's listing and the object count.
void OpenNode(AppContext& ctx, const std::string& key);
void GoBack(AppContext& ctx);
void GoForward(AppContext& ctx);
// Opens the node the selected row of `Lista` stands for (double-click, Enter, "Open").
void OpenListItem(AppContext& ctx);
// The browser window's start: the root reset and opened, and `Data` created.
void StartBrowser(AppContext& ctx);

}  // namespace vm
