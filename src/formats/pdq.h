// The Blue Wave offline configuration file `<id>.pdq`: a header and one echo tag per
// subscribed area.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::size_t kPdqHeaderSize = 678;
inline constexpr std::size_t kPdqRecordSize = 21;

// The flag that tells the door the record list replaces the user's area selection.
inline constexpr unsigned kPdqAreaChanges = 4;

struct PdqHeader {
    std::string keywords;  // 210 bytes, whole field
    std::string filters;   // 210
    std::string macros;    // 234
    std::string password;  // 21
    unsigned passwordType = 0;
    unsigned flags = kPdqAreaChanges;
};

struct PdqRecord {
    std::string echoTag;  // 21 bytes, whole field
};

// The header's flags word: the user flags of the packet's INF header with the area-changes
// flag; the flag alone when no header could be read.
unsigned PdqFlags(std::optional<unsigned> infUserFlags);

std::string SerializePdqHeader(const PdqHeader& header);  // exactly 678 bytes
// The header the program writes: all zero but the flags word at offset 676.
std::string SerializePdqHeader(unsigned flags);
// An echo tag cut or NUL-filled to 21 bytes.
std::string SerializePdqRecord(std::string_view echoTag);
// Parsers of one structure's bytes; a shorter input is treated as zero-filled.
PdqHeader ParsePdqHeader(std::string_view bytes);
PdqRecord ParsePdqRecord(std::string_view bytes);

// Writers at the current end of an open output file.
void WritePdqHeader(std::ostream& out, const PdqHeader& header);
void WritePdqRecord(std::ostream& out, std::string_view echoTag);

// The whole file for the given flags word and subscribed echo tags, in order.
std::string SerializePdqFile(unsigned flags, const std::vector<std::string>& echoTags);
// The records of a file image, each the whole 21-byte field, in file order; a trailing partial
// record is not read.
std::vector<std::string> ReadPdqRecords(std::string_view fileBytes);
// The header's flags word; 0 for a file too short to hold it.
unsigned ReadPdqFlags(std::string_view fileBytes);

}  // namespace vm
