// Registering a BBS from one of its mail packets (its INF copy and its descriptor in `Data`),
// and removing one from the store.
#pragma once

#include <string>

#include "model/app_context.h"
#include "model/outcome.h"

namespace vm {

// What registering a BBS did: its id ("" when none was registered), and whether the BBS was
// known before (registered again from a newer packet).
struct BbsAdded : Outcome {
    std::string id;
};

// Asks for a packet, checks it in `TmpWork`, registers its BBS and rebuilds the tree.
BbsAdded AddBbs(AppContext& ctx);
// Asks, then deletes the selected BBS's descriptor, INF copy, history file and address book,
// and the copies of its reply packets kept in `Data`.
void RemoveBbs(AppContext& ctx);

}  // namespace vm
