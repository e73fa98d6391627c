// The archive component: ZIP archives on libzip. Extraction writes only plain names inside
// the target folder; additions write the archive under a temporary name and rename it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vm {

struct ArchiveLimits {
    // Largest single entry and largest total that extraction will write.
    std::uint64_t maxEntrySize = 512ull << 20;
    std::uint64_t maxTotalSize = 2ull << 30;
    std::uint64_t maxEntries = 100000;
};

// An entry extraction left for later: its place in the archive, plain name and size.
struct DeferredEntry {
    std::uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;
};

struct ArchiveResult {
    bool ok = false;
    std::string error;                 // why it failed, for a message to the user
    std::vector<std::string> written;  // plain names written (extraction) or stored (add)
    std::vector<std::string> skipped;  // entries refused (unsafe names, links, too large)
    // Extraction only: the target folder refused a file (a full disk, no permission, missing),
    // as against an archive that cannot be read.
    bool folderFailed = false;
    std::vector<DeferredEntry> deferred;  // extraction only: entries left for ExtractDeferred
};

// Percent done (0..100) and the current entry's plain name.
using ArchiveProgress = std::function<void(int percent, const std::string& name)>;

// Extracts every entry into `folder` under its plain name, replacing files of that name. An
// entry inside a folder ("MYBBS/MYBBS.INF") goes under its last name part when no other entry
// goes by that name; other names with a folder part, "..", absolute names, links and entries
// beyond the limits are skipped. An unreadable archive writes nothing and returns ok = false.
// Entries `later` names (by plain name and declared size) pass the same checks but are not
// written: they are listed in `deferred`, in archive order.
using LaterEntries = std::function<bool(const std::string& name, std::uint64_t size)>;
ArchiveResult ExtractAll(const std::filesystem::path& archive, const std::filesystem::path& folder,
                         const ArchiveProgress& progress = {}, const ArchiveLimits& limits = {},
                         const LaterEntries& later = {});
// Writes the entries ExtractAll left for later into `folder`, one after the other, each whole
// under its name or not at all. `wrote(entry, bytes)` follows each chunk and `whole(entry)`
// each entry's rename; once `stop` is set the entry begun is dropped and nothing more is
// written (ok stays true, `written` tells what was).
ArchiveResult ExtractDeferred(const std::filesystem::path& archive,
                              const std::filesystem::path& folder,
                              const std::vector<DeferredEntry>& entries,
                              const std::function<void(std::size_t, std::uint64_t)>& wrote,
                              const std::function<void(std::size_t)>& whole,
                              const std::atomic<bool>& stop);

// Stores each file under its plain name, replacing an entry of that name and creating the
// archive when missing. With `keepDate` the archive keeps its previous modification time.
// Small files are appended past the archive's end with a new central directory (the old
// bytes stay as they were until the new end is on the disk, and a failed write is cut off);
// otherwise the new archive is written under a temporary name and renamed over the old one.
// Either way a failure leaves the old archive whole.
ArchiveResult AddFiles(const std::filesystem::path& archive,
                       const std::vector<std::filesystem::path>& files, bool keepDate);

// Whether the file opens as a ZIP archive (its directory read, no entry).
bool IsReadableArchive(const std::filesystem::path& archive);
// The names of the archive's entries, each as its last name part; empty when unreadable.
std::vector<std::string> ArchiveEntryNames(const std::filesystem::path& archive);

// Writes a new archive holding exactly `files` (used for the reply packet), through a
// temporary name and a rename.
ArchiveResult WriteArchive(const std::filesystem::path& archive,
                           const std::vector<std::filesystem::path>& files);

}  // namespace vm
