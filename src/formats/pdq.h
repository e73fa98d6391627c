// The Blue Wave offline configuration file `<id>.pdq`: a header and one echo tag per
// subscribed area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::size_t kPdqHeaderSize = 678;
inline constexpr std::size_t kPdqRecordSize = 21;

// The header's flags word: the user flags of the packet's INF header plus 4; 4 alone when no
// header could be read.
unsigned PdqFlags(std::optional<unsigned> infUserFlags);

// The header: all zero but the flags word at offset 676.
std::string SerializePdqHeader(unsigned flags);
// An echo tag cut or NUL-filled to 21 bytes.
std::string SerializePdqRecord(std::string_view echoTag);
// The whole file for the given flags word and subscribed echo tags, in order.
std::string SerializePdqFile(unsigned flags, const std::vector<std::string>& echoTags);
// The records of a file image, each the whole 21-byte field, in file order.
std::vector<std::string> ReadPdqRecords(std::string_view fileBytes);
// The header's flags word; 0 for a file too short to hold it.
unsigned ReadPdqFlags(std::string_view fileBytes);

}  // namespace vm
