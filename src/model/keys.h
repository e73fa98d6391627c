// The keys of the navigation tree's nodes, and of message rows and outbox rows: what the readers
// of a selected row (viewer, marks, printing, replies) take from it to find the message or
// waiting reply it stands for.
//
// A key opens with a prefix that keeps it unique in the list and holds no separator; the
// separators are the byte strings below (UTF-8). Dates are kept as the BBS wrote them and may
// hold separator characters, so parsing never searches for the first separator after a date:
// it reads the numeric fields before the date from the left and those after it from the right.
#pragma once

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
    std::string bbsId;       // the BBS the node belongs to ("" for the root)
    std::string packetFile;  // a packet or one of its listings: the packet's file name
    std::string area;        // an area's listing: the area number as the key holds it
    static NodeKey Parse(std::string_view key);
};

std::string OutboxNodeKey(std::string_view bbsId);
std::string AddressBookNodeKey(std::string_view bbsId);
std::string AreaConfigNodeKey(std::string_view bbsId);
std::string AreaNodeKey(std::string_view packetFile, std::string_view area);
std::string PersonalNodeKey(std::string_view packetFile);
std::string NewFilesNodeKey(std::string_view packetFile);
std::string SearchResultsNodeKey(std::string_view packetFile);

// prefix "£" node "$" net "£" zone "&" date "=" area "*" position "^" text offset "_" length
struct MessageKey {
    long senderNode = 0, senderNet = 0, senderZone = 0;
    std::string date;   // the FTI date field up to its first NUL
    std::string area;   // the area number's value in decimal
    long position = 0;  // the message's place in its area, from 1 in index order
    long textOffset = 0;
    long textLength = 0;
};

// prefix "é" point "ì" node "$" net "£" zone "&" date "=" "outbox" "*" record number "^" name
struct OutboxKey {
    long point = 0, node = 0, net = 0, zone = 0;
    long long date = 0;        // the stored value: seconds since 1970 UTC
    std::string recordNumber;  // " 1" for the first record
    std::string fileName;      // the 13-byte file name field up to its first NUL
};

// A message key's fields as a listing has them at hand: the date a view into the header
// block it was read from.
struct MessageKeyFields {
    long senderNode = 0, senderNet = 0, senderZone = 0;
    std::string_view date;
    std::string_view area;
    long position = 0;
    long textOffset = 0;
    long textLength = 0;
};

std::string FormatMessageKey(const std::string& prefix, const MessageKey&);
// The same text written into `out`, which it replaces: a listing of thousands of rows builds
// every key in one buffer instead of allocating as each key grows.
void FormatMessageKeyInto(std::string& out, std::string_view prefix, const MessageKeyFields&);
std::optional<MessageKey> ParseMessageKey(const std::string& key);
std::string FormatOutboxKey(const std::string& prefix, const OutboxKey&);
std::optional<OutboxKey> ParseOutboxKey(const std::string& key);

}  // namespace vm
