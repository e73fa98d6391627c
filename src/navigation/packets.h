// The listings of the root (the registered BBSes) and of a BBS (the packets waiting in its
// download folder), and the unpacking of a packet into `Work`.
#pragma once

#include <filesystem>
#include <string>

#include "model/app_context.h"
#include "store/archive.h"

namespace vm {

// Opening the root: rebuilds the tree and lists one row and one node per BBS descriptor.
void ListBbses(Browser& browser, ProgramFolder& folder);
// Opening a BBS node: lists its packets newest first and adds their nodes and the fixed
// children; then offers to keep or drop a reply packet left from an earlier run.
void ListPackets(AppContext& ctx, const std::string& bbsId);
// The packet files of a BBS's download folder as they are now (names, sizes, dates), to tell
// whether a change of the folder touched them.
std::string PacketFilesStamp(const ProgramFolder& program, const std::string& bbsId);
// Opening a packet node: unpacks and validates it, refreshes the INF copy, lists its areas and
// records its counts in the history file.
void OpenPacket(AppContext& ctx, const std::string& packetFile);
// Unpacks when the marker differs; with `validate`, a packet missing a file gives the message and
// returns false. Returns true when Work holds the packet.
bool UnpackPacket(AppContext& ctx, const std::string& bbsId, const std::string& packetFile,
                  bool validate);

// Whether a folder holds a Blue Wave packet: at least one each of *.inf, *.mix, *.fti, *.dat.
// `coming`: files still to be written there, which count as present.
bool HoldsBlueWavePacket(const std::filesystem::path& folder,
                         const std::vector<DeferredEntry>& coming = {});
// Extracts every entry of an archive into a folder, showing "Decompressing <entry>" in
// `Secondo` and the progress bar in whole tenths; entries `later` names are left for later.
ArchiveResult ExtractShowingProgress(Browser& browser, Events& events,
                                     const std::filesystem::path& archive,
                                     const std::filesystem::path& folder,
                                     const LaterEntries& later = {});
// "Invalid Blue Wave mail packet".
void ReportInvalidPacket(Prompts& prompts);

}  // namespace vm
