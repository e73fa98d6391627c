// The top of the core: the one operation that opens a node of the navigation tree `Packets`
// (running what each feature does on leaving and entering a node), the history `Storia` with
// its Back and Forward steps, opening the node a contents row stands for, and the browser's
// start and close.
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
// At start, after StartBrowser: back to where the user was when the program was left last
// (`lastKey`, a node key). The BBS is opened again; its outbox, address book or area
// configuration is opened too, and a packet (or one of its listings) is selected in the packet
// listing without being unpacked, which waits for the user as any opening does. A key whose
// BBS is gone leaves the root open.
void ReopenLastPlace(AppContext& ctx, const std::string& lastKey);
// "Show BBS &Colours": switches drawing texts in the BBS's colours on or off and shows the
// message or the new-files list on screen again in the new way.
void ToggleBbsColours(AppContext& ctx);
// The browser closes: the guard, the message status, the reply packet, the status file into
// the open packet, then `Out` (only when packed) and `Work` are emptied. The caller writes the
// settings afterwards. False, and nothing done, when the user pressed Cancel on the question of
// an edited reply: the window stays open.
bool CloseBrowser(AppContext& ctx);
// The download folder of the BBS node `bbsKey` changed while that node is shown: its packets
// are listed again when they changed, and nothing else is done (nothing packed, nothing
// asked), so the program's own writes there start nothing. True when it listed them.
bool RelistDownloadFolder(AppContext& ctx, const std::string& bbsKey);

}  // namespace vm
