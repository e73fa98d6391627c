// The FidoNet address zone:net/node.point as a person types it into a box: the lenient reader
// the reply writer and the address book share, the range of a reply record's fields, and the
// rule an address must meet to be kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace vm {

// The destination written into a reply record.
struct FidoAddress {
    std::int64_t zone = 0, net = 0, node = 0, point = 0;
};

// The Address box read leniently, each part as a 32-bit number (a missing separator gives 0);
// all 0 when the box is disabled.
FidoAddress ParseFidoAddress(std::string_view text, bool enabled = true);
// True when every part fits the record's 16-bit fields.
bool FitsUplRecord(const FidoAddress& address);

// The FidoNet address rule: zone, net and node all non-zero, each read leniently (blanks
// ignored, digits up to the first other character, out of -32768..32767 or not there = 0).
// The point is not checked. An empty text is not a valid address.
bool IsValidFidoAddress(std::string_view text);

}  // namespace vm
