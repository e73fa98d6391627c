// Area subscription (the listing of a BBS's areas and the offline configuration file
// Out/<id>.pdq) and the removal of a BBS from the store.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// "<id>:ini": every area of the BBS's INF copy, subscribed as Out/<id>.pdq or the area flags say.
void ListAreaConfiguration(AppContext& ctx, const std::string& nodeKey);
void ToggleAreaSubscription(AppContext& ctx);
// Drops the pending choice (Out/*.pdq) and lists the areas as the BBS reported them.
void ResetAreaSubscription(AppContext& ctx);
// Writes Out/<id>.pdq when the listing was changed.
void SaveAreaConfiguration(AppContext& ctx);
// Asks, then deletes the selected BBS's descriptor, INF copy, history file and address book.
void RemoveBbs(AppContext& ctx);

}  // namespace vm
