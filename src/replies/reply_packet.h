// The reply packet `<download folder><id>.new`: packing the outbox, bringing a BBS's waiting
// messages back into `Out` and moving the outbox from one BBS to another. Waiting messages are
// never lost: `Out` is emptied only after its content is safely in its own BBS's reply packet.
#pragma once

#include <string>
#include <vector>

#include "model/app_context.h"
#include "model/outcome.h"
#include "store/files.h"

namespace vm {

// The BBS's reply packet in its download folder: `<id>.new` in whatever letters it has (the
// newest when other readers left several); empty when there is none.
fs::path FindReplyPacket(const fs::path& folder, const std::string& bbsId);
// Every reply packet of the BBS in its download folder, newest first.
std::vector<fs::path> ReplyPacketsOf(const fs::path& folder, const std::string& bbsId);

// The copies in `Data` of the BBS's reply packets: the backup `<id>.new` a "Yes" keeps and the
// older reply packets moved out of its download folder, `<name>.<date>.old`.
std::vector<fs::path> ReplyPacketCopies(const ProgramFolder& folder, const std::string& bbsId);

// The BBS whose outbox `Out` holds. A non-empty `Out` that no operation has claimed yet (left
// by a crash or a failed exit) belongs to the BBS named by its `<id>.upl` or `<id>.pdq`.
std::string OutboxOwner(AppContext& ctx);

// Whether a message of `bbsId` may be written into `Out`: not while `Out` still holds the
// waiting messages of another BBS that could not be packed, since both would then travel in one
// reply packet. The user is told why.
bool OutboxIsFree(AppContext& ctx, const std::string& bbsId);

// Packs `Out` into its BBS's reply packet (after saving the area configuration): written under
// a temporary name and renamed over the reply packet, in whatever letters it has. An outbox
// whose last message the user deleted removes the reply packet. Never written over: a reply
// packet that could not be loaded, or one that message files without their records would
// replace. A failure leaves the old reply packet and `Out` as they were and tells the user.
// Returns false on failure; `done`, when given, says what became of the reply packet.
// The outcome names the reply packet written or removed, in the letters it has on disk; it is
// not done when the outbox could not be packed (it is kept, and the user was told).
Outcome BuildReplyPacket(AppContext& ctx);

// Empties `Out`, which then holds no outbox.
void ClearOutbox(AppContext& ctx);

// Packs the outbox and, when that succeeded, empties `Out`: it then holds no outbox. Returns
// false (and keeps `Out`) when the outbox could not be packed.
bool PackAndClearOutbox(AppContext& ctx);

// Before a node is listed (`OpenNode`): the node being opened is the selected tree node; for a
// node of another BBS the outbox being left is packed and `Out` refilled from `newBbsId`'s reply
// packet; for the root or a BBS node a non-empty outbox is packed and cleared.
void SwitchOutboxToBbs(AppContext& ctx, const std::string& newBbsId);

// Opening a BBS node: `Out` becomes that BBS's outbox. An earlier reply packet is offered:
// "Reply Packet found. Do you want delete it and create a new one?" Yes moves it to the backup
// `Data/<id>.new` (the last one only), No brings its messages back into `Out`. Older reply
// packets of the BBS lying beside it are moved into `Data` first and the user is told where. An
// outbox still holding this BBS's messages is kept as it is. A load is all or nothing: one that
// fails, or that an earlier run left cut short, is removed from `Out` and the reply packet stays.
void OfferReplyPacket(AppContext& ctx, const std::string& bbsId);

}  // namespace vm
