// Reads of the files a packet, a reply packet and the program folder hold, each only up to
// the size a door or a reader ever writes for its kind: a larger file is no real one, and
// reading it whole could take all the memory there is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/pdq.h"
#include "formats/reply_records.h"
#include "model/app_context.h"

namespace vm {

// Every number the six digits of an area number can hold, each with its record; for the index,
// two entries each (a door splits an area of more than 65,535 messages).
inline constexpr std::uint64_t kMaxAreas = 1000000;
inline constexpr std::uint64_t kMaxInfBytes = kInfHeaderSize + kMaxAreas * kInfAreaRecordSize;
inline constexpr std::uint64_t kMaxMixBytes = 2 * kMaxAreas * kMixRecordSize;
inline constexpr std::uint64_t kMaxPdqBytes = kPdqHeaderSize + kMaxAreas * kPdqRecordSize;
// Far more waiting replies than anyone writes between two calls to a BBS.
inline constexpr std::uint64_t kMaxReplies = 65535;
inline constexpr std::uint64_t kMaxUplBytes = kUplHeaderSize + kMaxReplies * kUplRecordSize;
// A list of new files, a waiting message, the address book or the tagline archive.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{16} << 20;

// What reading a file up to a limit found.
struct BoundedFile {
    std::optional<std::string> bytes;  // nothing when missing, unreadable or refused
    std::uint64_t refusedSize = 0;     // the size of a file refused as too large
};

// The file's bytes when it holds at most `limit`. The read itself stops past the limit, so a
// file growing meanwhile is refused as well.
BoundedFile ReadFileUpTo(const std::filesystem::path& file, std::uint64_t limit);

// As ReadFileUpTo; a refused file is told to the user, once for each file and size.
std::optional<std::string> ReadBoundedFile(const AppContext& ctx, const std::filesystem::path& file,
                                           std::uint64_t limit);

// The area records of an INF file read within its bound.
std::vector<InfAreaRecord> ReadBoundedInfAreas(const AppContext& ctx,
                                               const std::filesystem::path& infFile);

// Tells the user that `file`, of `size` bytes, is not read beyond `limit`; once for each file
// and size.
void TellRefusedFile(Prompts& prompts, const std::filesystem::path& file, std::uint64_t size,
                     std::uint64_t limit);

}  // namespace vm
