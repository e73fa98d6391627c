// The reply packet `<download folder><id>.new`: packing the outbox, and moving the outbox from
// one BBS to another.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// Packs `Out` into the current BBS's reply packet (after saving the area configuration).
void BuildReplyPacket(AppContext& ctx);

// Before a node of another BBS is listed: packs the outbox of the BBS it belongs to and makes
// `Out` the outbox of the BBS of the node being opened.
void SwitchOutboxToBbs(AppContext& ctx, const std::string& newBbsId);

}  // namespace vm
