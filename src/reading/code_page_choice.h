// Which code page the current BBS's mail is read and written in: the user's choice per BBS,
// with a menu item for each page that the choice ticks.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// The page of `bbsId` (the BBS of the node being opened; none for the root) becomes the
// context's, its menu item ticked; the items are enabled only under a BBS.
void FollowBbsCodePage(AppContext& ctx, const std::string& bbsId);

// The user chose `codePage` for the BBS of the selected tree node: kept in the settings file,
// and the open listing and the row shown are drawn again in it. False when no BBS is open or
// the page is none we know.
bool ChooseBbsCodePage(AppContext& ctx, const char* codePage);

}  // namespace vm
