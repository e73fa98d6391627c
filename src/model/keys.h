// The keys of message rows and outbox rows: what the readers of a selected row (viewer, marks,
// printing, replies) take from it to find the message or waiting reply it stands for.
//
// A key opens with a prefix that keeps it unique in the list and holds no separator; the
// separators are the byte strings below (UTF-8). Dates are kept as the BBS wrote them and may
// hold separator characters, so parsing never searches for the first separator after a date:
// it reads the numeric fields before the date from the left and those after it from the right.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vm {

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
    long long date = 0;        // the stored value (local seconds + 18000)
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
