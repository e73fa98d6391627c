// Opening a mail packet named from outside the program (its command line, a file manager, a
// drop on the window): its BBS registered when the program does not know it from that folder,
// then the BBS and the packet opened as if the user had clicked them.
#pragma once

#include <string>

#include "model/app_context.h"

namespace vm {

// The registered BBS whose packets a file is: the id its name starts with ("MYBBS" of
// "mybbs.mo1", in any case) when that BBS's download folder is the file's folder; "" if none.
std::string BbsOfPacketFile(const ProgramFolder& folder, const std::string& path);

// Registers the BBS of the packet when needed (as "&New Bbs" with that file chosen) and opens
// the packet; one named otherwise than "<id>.<ext>" is opened from a copy so named, if the user
// wants it. False, after telling the user, when the file is missing or holds no packet, or no
// such copy is made.
bool OpenPacketFile(AppContext& ctx, const std::string& path);

}  // namespace vm
