// The inbound Blue Wave records as the program reads them: the INF header and area records,
// the MIX index, the FTI message headers, and the packet slot of a packet file name.
// Text fields are kept as their raw bytes (the whole field); FieldText() gives the text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/codecs.h"

namespace vm {

inline constexpr std::size_t kInfHeaderSize = 1230;
inline constexpr std::size_t kInfAreaRecordSize = 80;
inline constexpr std::size_t kMixRecordSize = 14;
inline constexpr std::size_t kFtiRecordSize = 186;
// The FTI header layout: where each field of a record starts, and the text fields' widths.
namespace fti {
inline constexpr std::size_t kFrom = 0, kTo = 36, kNameWidth = 36, kSubject = 72,
                             kSubjectWidth = 72;
inline constexpr std::size_t kDate = 144, kDateWidth = 20, kNumber = 164, kReplyTo = 166;
inline constexpr std::size_t kNextReply = 168, kTextOffset = 170, kTextLength = 174, kFlags = 178;
inline constexpr std::size_t kZone = 180, kNet = 182, kNode = 184;
}  // namespace fti

struct InfHeader {
    std::string loginName;  // 43 bytes, whole field
    std::string aliasName;  // 43
    unsigned zone = 0, net = 0, node = 0, point = 0;
    std::string sysopName;  // 41
    std::string bbsName;    // 65
    unsigned userFlags = 0;
    // The files the door gives the reader to show (welcome screens, bulletins): five names of
    // 13 bytes from offset 1, the empty ones left out.
    std::vector<std::string> readerFiles;
};

struct InfAreaRecord {
    std::string areaNumber;  // 6 bytes, whole field
    std::string echoTag;     // 21
    std::string title;       // 50
    unsigned flags = 0;
    unsigned networkType = 0;
};

struct MixRecord {
    std::string areaNumber;  // 6
    unsigned total = 0;
    unsigned personal = 0;  // as stored; readers clamp to total where the rule says so
    std::int32_t ftiOffset = 0;
};

// A MIX record's counts and offset, its area number left out (kept as the record's first
// kMixAreaNumberWidth bytes): what a scan of every entry needs, without a copy.
inline constexpr std::size_t kMixAreaNumberWidth = 6;
MixRecord ParseMixRecordNumbers(std::string_view bytes);

// The personal count as the listings take it: a stored count above the total is the total.
unsigned ClampedPersonal(const MixRecord& record);

struct FtiRecord {
    std::string from;     // 36
    std::string to;       // 36
    std::string subject;  // 72
    std::string date;     // 20
    unsigned number = 0;
    unsigned replyTo = 0;
    unsigned nextReply = 0;
    std::int32_t textOffset = 0;
    std::int32_t textLength = 0;
    unsigned flags = 0;
    unsigned zone = 0, net = 0, node = 0;
};

// Parsers of exactly one record's bytes; a shorter input is treated as zero-filled.
InfHeader ParseInfHeader(std::string_view bytes);
InfAreaRecord ParseInfAreaRecord(std::string_view bytes);
MixRecord ParseMixRecord(std::string_view bytes);
FtiRecord ParseFtiRecord(std::string_view bytes);

// The fields of one FTI header the listings show, read in place: texts up to their first NUL,
// pointing into `record`, which must hold a whole kFtiRecordSize-byte record.
struct FtiView {
    std::string_view from, to, subject, date;
    unsigned number = 0;
    unsigned flags = 0;  // the FidoNet attribute word
    long textOffset = 0, textLength = 0;
    long zone = 0, net = 0, node = 0;
};
FtiView ViewFtiRecord(std::string_view record);
// Where a record's text lies in `.dat`, as stored (a reader takes a negative value as 0).
struct FtiTextPlace {
    std::int32_t offset = 0, length = 0;
};
// Read for every header a full-text search passes, so written out here.
inline FtiTextPlace FtiTextPlaceOf(std::string_view record) {
    const auto at = [&](std::size_t k) {
        return ReadLong(record.substr(std::min(k, record.size()), 4));
    };
    return {at(fti::kTextOffset), at(fti::kTextLength)};
}
// The text fields a header search looks in, each up to its first NUL: From, To and Subject,
// as [start, end) within a record.
inline constexpr std::size_t kFtiSearchedFields[3][2] = {{0, 36}, {36, 72}, {72, 144}};

// The FidoNet attributes of an FTI flags word a reader tells of, in words: "Private, Crash".
std::string FtiFlagsText(unsigned flags);

// Record readers at the stream's position; nothing when fewer bytes than a record remain
// (the end of the file for every scan).
std::optional<InfHeader> ReadInfHeader(std::istream& in);
std::optional<InfAreaRecord> ReadInfAreaRecord(std::istream& in);
std::optional<MixRecord> ReadMixRecord(std::istream& in);
std::optional<FtiRecord> ReadFtiRecord(std::istream& in);

// The number of whole area records in an INF file of this length; a trailing partial record
// does not count.
std::size_t InfAreaRecordCount(std::uint64_t infFileLength);
// Every whole area record of an INF file image, in file order.
std::vector<InfAreaRecord> ReadInfAreaRecords(std::string_view infFileBytes);
// The title field of the area record numbered `areaNumber` in an INF file read from its start,
// or of the last record when none has that number; empty when not even the header is there.
std::string InfAreaTitle(std::istream& inf, long areaNumber);

// The record number under which a packet's counts are kept in the history file:
// MO..SU give 0..69 by weekday and digit, any other extension 70 + its leading number.
int PacketSlot(std::string_view packetFileName);

// The BBS name as listings show it: the 65-byte field up to its first run of three blanks,
// otherwise up to its first NUL.
std::string BbsDisplayName(std::string_view bbsNameField);

}  // namespace vm
