// A QWK packet unpacked into a folder, read into the Blue Wave records the listings read:
// `<id>.inf`, `.mix`, `.fti`, `.dat`, and the door facts `<id>.qwi` a reply packet needs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vm {

// True when the folder holds a QWK packet's CONTROL.DAT (any case); MESSAGES.DAT may be
// missing from a packet of no new mail.
bool HoldsQwkPacket(const std::filesystem::path& folder);

// The BBS id CONTROL.DAT gives; empty when there is none.
std::string QwkBbsIdIn(const std::filesystem::path& folder);

// Writes the records of the QWK packet in `folder` under `bbsId`, headers in `codePage`.
// False (and nothing written) when the folder holds no QWK packet or a record file cannot be
// written.
// `progress` hears the share done, 0 to 100, all along.
bool ReadQwkPacketInto(const std::filesystem::path& folder, const std::string& bbsId,
                       const char* codePage, const std::function<void(int)>& progress = {});

}  // namespace vm
