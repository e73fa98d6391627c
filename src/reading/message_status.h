// The message marks of the open packet: the marks commands on the selected row, writing the
// row marks into `Work/<base>.Exp`, and storing that file in the packet's own archive so the
// marks come back whenever the packet is opened again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "formats/status_file.h"
#include "model/app_context.h"
#include "model/kinds.h"

namespace vm {

// The bytes of the open packet's status file, read only when it is no larger than the packet
// can need: a code for every message its index declares and a line for every index entry,
// twice over. A larger file (a packet built to exhaust memory) reads as none, and the user is
// told once for it.
std::string ReadStatusFile(AppContext& ctx);

// Writes the marks of the message listing on screen into the status file, then stores the
// file in the packet archive when the packet is being left.
void SaveMessageStatus(AppContext& ctx);
// Adds Work/*.Exp to the open packet's archive in the BBS's download folder, keeping the
// archive's date. Does nothing while no packet is open. When the archive cannot take the file
// (a read-only folder, a full disk, a damaged archive, a folder that is gone), the marks are
// kept in KeptMarksFile until a later store succeeds, which deletes that copy.
void StoreStatusInPacket(AppContext& ctx);
// Run once `packetFile` (the archive `packet`) has been unpacked into Work: the marks kept for
// it replace the status file the archive brought when they are not older, or when it brought
// none. Returns true when they did.
bool RestoreKeptMarks(AppContext& ctx, const std::string& packetFile,
                      const std::filesystem::path& packet);
// The "Read", "Unread", "Replied" and "Forwarded" commands: every selected message row takes
// the mark's kind; written at the next SaveMessageStatus.
void MarkSelectedMessage(Browser& browser, MarkCode code);
// The status file of the open packet replaced by `bytes` (through a temporary file); the user
// is told when it cannot be written.
void WriteStatusBytes(AppContext& ctx, const std::string& bytes);
// The status file of the open packet with the marks of the message rows listed, message by
// message; the listing keeps its order. Returns the file's new bytes.
std::string StatusWithListedMarks(AppContext& ctx);

}  // namespace vm
