// The message marks of the open packet: the marks commands on the selected row, writing the
// row marks into `Work/<base>.Exp`, and storing that file in the packet's own archive so the
// marks come back whenever the packet is opened again.
#pragma once

#include <optional>

#include "formats/status_file.h"
#include "model/app_context.h"
#include "model/kinds.h"

namespace vm {

// The row kind of a mark and back; rows that are not messages have no mark.
RowKind RowKindOfMark(MarkCode code);
std::optional<MarkCode> MarkOfRowKind(RowKind kind);

// Writes the marks of the message listing on screen into the status file, then stores the
// file in the packet archive when the packet is being left.
void SaveMessageStatus(AppContext& ctx);
// Adds Work/*.Exp to the open packet's archive in the BBS's download folder, keeping the
// archive's date. Does nothing while no packet is open.
void StoreStatusInPacket(AppContext& ctx);
// The "Read", "Unread", "Replied" and "Fowarded" commands: the selected message row takes the
// mark's kind; written at the next SaveMessageStatus.
void MarkSelectedMessage(AppContext& ctx, MarkCode code);

}  // namespace vm
