// Area subscription: the listing of a BBS's areas and the offline configuration file
// Out/<id>.pdq that travels in its reply packet.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// "<id>:ini": every area of the BBS's INF copy, subscribed as Out/<id>.pdq or the area flags say.
void ListAreaConfiguration(AppContext& ctx, const std::string& nodeKey);
void ToggleAreaSubscription(Browser& browser);
// Drops the pending choice (Out/*.pdq); the areas are then as the BBS reported them.
void DiscardAreaConfiguration(Browser& browser, ProgramFolder& folder);
// Writes Out/<id>.pdq when the listing was changed.
void SaveAreaConfiguration(AppContext& ctx);

}  // namespace vm
