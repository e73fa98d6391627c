// Writing a new ZIP archive of whole files quickly: the files are read and deflated on several
// threads and their entries written in order, as libzip writes them (the same headers, the same
// deflate stream at its best compression, the same attributes), so a door reads the archive as
// it read the ones libzip wrote. What this writer does not do (names beyond ASCII, ZIP64) it
// declines before the archive is finished, and the caller writes the archive with libzip.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vm {

struct ZipWriterSource {
    std::filesystem::path path;  // a readable plain file
    std::string name;            // the entry's name
};

enum class ZipWriteOutcome {
    Written,      // the archive is in `fd`, whole
    NotSuitable,  // the files need what this writer leaves to libzip; `fd` holds nothing useful
    Failed,       // a file could not be read or `fd` not written; `error` says which
};

// Writes the archive of `sources`, in their order, from the start of `fd` (an empty file open
// for writing), and tells how many entries it holds. The data is not synced.
ZipWriteOutcome WriteZipArchive(int fd, const std::vector<ZipWriterSource>& sources,
                                std::string* error, std::size_t* entries);

// Whether the file ends in the end record of a plain archive of `entries` entries whose
// central directory ends right before it: the archive was written whole.
bool EndsAsWritten(const std::filesystem::path& archive, std::size_t entries);

}  // namespace vm
