// The keys of the navigation tree's nodes: their stable text form, which the history and the
// settings keep, written and read in this one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/kinds.h"

namespace vm {

// The key of the root node "My Computer".
inline constexpr const char* kRootKey = "MyComputer";

// The BBS a file of it is named for: the name up to its first "." ("MYBBS" of "MYBBS.MO1",
// "mybbs.dir" or "MYBBS.upl").
std::string BbsIdOfFileName(std::string_view fileName);

// A node key read once. A BBS's key is its id; its fixed nodes are "<id>:outbox", "<id>:history"
// (the address book) and "<id>:ini" (the area configuration); a packet's key is its file name,
// and its listings are "<packet>:<area number>", "<packet>:Personal", "<packet>:Files" and
// "<packet>:Search".
struct NodeKey {
    NodeKind kind = NodeKind::Computer;  // what the key's text names
    std::string bbsId;                   // the BBS the node belongs to ("" for the root)
    std::string packetFile;              // a packet or one of its listings: the packet's file name
    std::string area;                    // an area's listing: the area number as the key holds it
    std::uint64_t resultSet = 0;         // a kept result set's serial; 0 the newest
    static NodeKey Parse(std::string_view key);
};

std::string OutboxNodeKey(std::string_view bbsId);
std::string AddressBookNodeKey(std::string_view bbsId);
std::string AreaConfigNodeKey(std::string_view bbsId);
std::string AreaNodeKey(std::string_view packetFile, std::string_view area);
std::string PersonalNodeKey(std::string_view packetFile);
std::string NewFilesNodeKey(std::string_view packetFile);
std::string BulletinsNodeKey(std::string_view packetFile);
// "<packet>:Search" (the newest results), "<packet>:Search<serial>" (a kept set).
std::string SearchResultsNodeKey(std::string_view packetFile, std::uint64_t serial = 0);

}  // namespace vm
