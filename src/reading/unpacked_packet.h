// What Work holds between runs: a note beside the unpacked packet naming its packet file and
// that file as it was (size and time), and the status file as the archive last took it. With
// it, marks left in Work by a run that never closed (a crash, a kill) are kept instead of
// emptied away, and a packet file replaced by a newer download of the same name is told from
// the packet unpacked earlier.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/app_context.h"

namespace vm {

// Writes the note once `packetFile` of BBS `bbsId` (the archive `archive`) is unpacked into
// Work; the status file it brought counts as stored.
void NoteUnpackedPacket(AppContext& ctx, const std::string& bbsId, const std::string& packetFile,
                        const std::filesystem::path& archive);
// After the status file went into the archive: the archive as it is now, the file as stored.
void NoteMarksStored(AppContext& ctx, const std::filesystem::path& archive);
// True when the note names `packetFile` but `archive` is no longer the file that was
// unpacked (another size or time) and is a whole archive: a newer download. A file that no
// longer opens is damaged, not replaced, and may come back. Without a note, false.
bool PacketFileReplaced(AppContext& ctx, const std::string& packetFile,
                        const std::filesystem::path& archive);
// Run at start and before Work is emptied: a status file the archive has not taken is kept in
// Data, where the next unpacking of its packet brings it back; dropped when the packet file
// was replaced or deleted, since its marks then describe no packet there is.
void KeepMarksLeftInWork(AppContext& ctx);

// Waits, the window repainting and the progress shown, until the file `name` of Work (the
// headers or the texts) is whole; at once when it is not being unpacked. False when it never
// will be: the user is told why, and the packet is unpacked afresh when next opened.
bool AwaitWorkFile(const AppContext& ctx, const std::string& name);
// Between commands, while the open packet's headers and texts are unpacked behind the
// window: "Decompressing <file>" and the progress bar say how far it is. False once it is done
// (the line cleared) and nothing is left to show.
bool ShowBackgroundUnpacking(Browser& browser);
// The size of a file of Work, as the archive declares it while it is still being unpacked.
std::uint64_t WorkFileSize(const AppContext& ctx, const std::string& name);

}  // namespace vm
