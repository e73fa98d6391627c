// The Blue Wave offline configuration file `<id>.pdq`: a header and one echo tag per
// subscribed area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::size_t kPdqHeaderSize = 678;
inline constexpr std::size_t kPdqRecordSize = 21;

// The header: all zero but the flags word (the INF user flags + 4, or 4 without a header).
std::string SerializePdqHeader(unsigned flags);
std::string SerializePdqRecord(std::string_view echoTag);
// The whole file for the given flags word and subscribed echo tags, in order.
std::string SerializePdqFile(unsigned flags, const std::vector<std::string>& echoTags);
// The records of a file image, each the whole 21-byte field, in file order.
std::vector<std::string> ReadPdqRecords(std::string_view fileBytes);
unsigned ReadPdqFlags(std::string_view fileBytes);

}  // namespace vm
