// What a row of the contents list stands for: a message of the packet in Work, or a waiting
// message of the outbox. Every reader of a selected row (viewer, marks, printing, replies,
// threads) finds its message by this reference, never by the row's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "formats/status_file.h"

namespace vm {

struct MessageRef {
    long area = 0;        // the area's number
    long position = 0;    // the message's place in its area, from 1 in index order
    long textOffset = 0;  // its text in `.dat`
    long textLength = 0;
    long senderZone = 0, senderNet = 0, senderNode = 0;  // the origin of its FTI record
    std::string date;                                    // the FTI date field up to its first NUL
    MarkCode mark = MarkCode::Unread;  // as the status file keeps it; the row's icon follows it
    std::uint16_t attributes = 0;      // the FTI flags word (FidoNet attributes)
};

struct OutboxRef {
    long point = 0, node = 0, net = 0, zone = 0;  // the destination of its record
    long long date = 0;                           // the stored value: seconds since 1970 UTC
    std::string recordNumber;                     // " 1" for the first record
    std::string fileName;                         // the 13-byte file name field up to its first NUL
};

// None for the rows that are what their key names (a BBS, a packet, an area, an entry).
using RowRef = std::variant<std::monostate, MessageRef, OutboxRef>;

}  // namespace vm
