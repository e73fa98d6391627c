// A QWK packet read into the records the rest of the program reads: the INF header and area
// records, the MIX index, the FTI headers and the texts of `.dat`. Each conference becomes an
// area numbered by its conference number; each message keeps its long fields (cut to what the
// records hold), its thread links as MSGID and REPLY control lines, and, when it is UTF-8, its
// text with a CHRS line naming the page. What a reply packet needs to know of the door goes
// into a small text of our own, `<id>.qwi`.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vm {

// The members of the packet, their bytes; empty where the packet has none.
struct QwkPacketFiles {
    std::string control, messages, headers, doorId, toReader;
    // The screens and bulletins the packet holds for the reader (its welcome, news and goodbye
    // files, BLT-*), as the INF header names them: at most five of 12 characters.
    std::vector<std::string> readerFiles;
};

struct QwkImage {
    std::string inf, mix, fti, dat;
    std::string info;         // the `<id>.qwi` text
    std::string longHeaders;  // the `<id>.lng` text; empty when every header fits its record
};

// The header fields an FTI record cannot hold whole (a number above 65535, a From or To
// longer than 35 bytes, a Subject longer than 71), by the offset of the message's text in
// `.dat`, which no two messages share. Empty strings and 0 where the record holds the field.
struct LongHeader {
    unsigned long number = 0;
    std::string from, to, subject;
};
using LongHeaders = std::unordered_map<long, LongHeader>;
// One line a message: offset, number, From, To and Subject, separated by tabs.
std::string FormatLongHeaders(const std::vector<std::pair<long, LongHeader>>& headers);
LongHeaders ParseLongHeaders(std::string_view text);

// Told the share of the work done, 0 to 100, often enough for a window to stay responsive.
using QwkProgress = std::function<void(int percent)>;

// `codePage` is the BBS's page: header fields are written in it, and texts that name no page
// of their own are read in it.
QwkImage ConvertQwkPacket(const QwkPacketFiles& files, const char* codePage,
                          const QwkProgress& progress = {});

// What the reply packet of a QWK BBS is written by, read from `<id>.qwi`.
struct QwkDoorFacts {
    std::string bbsId;      // as CONTROL.DAT gives it
    std::string userName;   // CONTROL.DAT's user
    bool qwke = false;      // the packet held TOREADER.EXT
    bool headers = false;   // the packet held HEADERS.DAT
    bool utf8 = false;      // a message of the packet was UTF-8
    bool utf8Only = false;  // and every other one was plain ASCII: the BBS writes UTF-8
    std::string controlName;
    bool addDrop = false;  // DOOR.ID accepts ADD and DROP control messages
};
std::string FormatQwkDoorFacts(const QwkDoorFacts& facts);
std::optional<QwkDoorFacts> ParseQwkDoorFacts(std::string_view text);

// The id a synthetic message id ends in: made for messages that name none, so that the
// reference numbers of their replies link them; never sent to a door.
inline constexpr std::string_view kQwkLocalIdSuffix = "@qwk.local";

}  // namespace vm
