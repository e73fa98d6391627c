// Adding a few small files to a large archive without rewriting it: the new entries and a new
// central directory are written past the end of the archive, so storing a packet's marks costs
// a few kilobytes instead of a copy of the whole packet. Used by AddFiles; whatever does not
// suit it goes through the full rewrite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vm {

enum class AppendOutcome {
    Appended,     // the archive holds the files
    NotSuitable,  // nothing was written; the caller rewrites the archive instead
    Failed,       // writing failed; the archive was cut back to its old content
};

// The largest tail an append writes. A tail torn by a crash stays within the window in which
// ZIP readers look for the end of the archive, so they still find the old, whole archive.
inline constexpr std::size_t kMaxAppendedBytes = 32 << 10;

// Archives below this size are rewritten whole instead: that takes milliseconds, and an
// append would leave a small packet several times its size after a few sessions.
inline constexpr std::uint64_t kRewriteWholeBelowBytes = 1 << 20;

// Appends `files` (readable plain files) to an existing ZIP archive, each stored under its
// plain name and deflated, replacing the entries of those names (compared without regard to
// case). Only a plain archive suits: no comment, no ZIP64, a central directory right before its
// end record, a folder the program may write into, and a tail of at most kMaxAppendedBytes.
// Entries replaced earlier leave dead bytes behind; once they would pass a sixteenth of the
// archive the append declines, and the rewrite compacts the archive. With `keepDate` the
// archive keeps its modification time. The data reaches the disk before this returns.
AppendOutcome AppendToArchive(const std::filesystem::path& archive,
                              const std::vector<std::filesystem::path>& files, bool keepDate,
                              std::string* error);

}  // namespace vm
