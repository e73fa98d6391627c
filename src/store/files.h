// File helpers of the store: case-insensitive lookup and pattern listing, emptying folders,
// whole-file reads, and writes that go through a temporary file renamed into place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

namespace fs = std::filesystem;

// The existing entry of `folder` whose name equals `name` without regard to case; the exact
// spelling wins when several match. Nothing when there is none.
std::optional<fs::path> FindNoCase(const fs::path& folder, std::string_view name);
// `folder/name` spelled as it exists on disk, or as given when it does not exist.
fs::path ResolveNoCase(const fs::path& folder, std::string_view name);
bool ExistsNoCase(const fs::path& folder, std::string_view name);
// True for a name that stays inside the folder it is joined to: not empty, not "." or "..",
// and without a "/" or "\\" (a Windows program would take the backslash as a separator).
bool IsPlainName(std::string_view name);

// Case-insensitive match of a file name against a pattern of "*" and "?" (the DOS sense:
// "*.*" matches every name, "*.inf" any name ending in .inf).
bool MatchesPattern(std::string_view name, std::string_view pattern);
// Plain file names in `folder` matching `pattern`, sorted case-insensitively.
std::vector<std::string> ListFiles(const fs::path& folder, std::string_view pattern = "*");

// Case-insensitive "less" on names, the order of every listing by name.
bool LessNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// The text with A-Z made a-z, as the comparisons above fold it.
std::string LowerCaseAscii(std::string_view text);

// Creates the folder (and parents); errors ignored. Returns whether it exists afterwards.
bool CreateFolder(const fs::path& folder);
// Deletes every file in the folder (not sub-folders); a missing folder is not an error.
void EmptyFolder(const fs::path& folder);
// Empties and removes the folder; errors ignored.
void RemoveFolder(const fs::path& folder);
// Deletes files matching a pattern; errors ignored.
void DeleteMatching(const fs::path& folder, std::string_view pattern);

std::optional<std::string> ReadWholeFile(const fs::path& file);
// Reads at most `count` bytes from `offset`; fewer at the end of the file.
std::optional<std::string> ReadFileRange(const fs::path& file, std::uint64_t offset,
                                         std::size_t count);
// Writes `bytes` to `<file>.<random>.tmp` beside it, flushes, and renames it over `file`.
// On failure the old file stays whole and false is returned.
bool WriteFileAtomically(const fs::path& file, std::string_view bytes);
// Copies a file over another through a temporary beside the target. The copy keeps the
// source's modification time, as a file copy does, so "newer than the copy" stays meaningful.
bool CopyFileAtomically(const fs::path& from, const fs::path& to);

// A file opened for reading at any offset, from any thread at once.
class SharedReadFile {
  public:
    explicit SharedReadFile(const fs::path& file);
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;
    // The file's length when it was opened; 0 when it is missing or not a plain file.
    std::uint64_t Size() const { return size_; }
    // Up to `length` bytes from `offset` into `into`; the bytes read, fewer at the end.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t length) const;

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A file mapped whole for reading, by any thread at once, without copying its bytes. Pages
// read are given back as the readers pass them (`Release`), so what the program holds of the
// file stays small however large it is.
class MappedFile {
  public:
    explicit MappedFile(const fs::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // Null when the file could not be mapped (missing, empty, not a plain file): it is to be
    // read another way.
    const char* Data() const { return data_; }
    // The file's length when it was mapped.
    std::uint64_t Size() const { return size_; }
    // Gives back the pages wholly within [from, to). Reading them again reads the file again.
    void Release(std::uint64_t from, std::uint64_t to) const;

  private:
    char* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// Runs `read` over bytes of a mapped file where another program may shorten the file under
// it: the bytes cut off are gone, and reading one stops `read` where it stood. False then.
// `read` must hold nothing that needs letting go while it reads the mapping.
bool ReadMappedSafely(void (*read)(void*), void* context);
template <class Read>
bool ReadMappedSafely(Read& read) {
    return ReadMappedSafely([](void* r) { (*static_cast<Read*>(r))(); }, &read);
}

// A new file `<name>.<random>.tmp` in a folder, removed again unless committed: the one way
// every rewrite of the program reaches the disk.
class TempFile {
  public:
    // Never opens an existing file. Nothing when the folder refuses the file; `error` says why.
    static std::optional<TempFile> Create(const fs::path& folder, std::string_view name,
                                          std::string* error = nullptr);
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    const fs::path& Path() const { return path_; }
    int Descriptor() const { return fd_; }
    bool Write(std::string_view bytes);
    // Appends the whole content of `from`; false on a read or write error.
    bool CopyFrom(const fs::path& from);
    // Flushes to the disk (when `sync`) and closes; false when the data may not be whole.
    bool Close(bool sync = true);
    // Renames the closed file over `target`; afterwards the destructor leaves it alone.
    bool Commit(const fs::path& target);

  private:
    TempFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Whether `name` is one of the temporaries the program's rewrites make beside a file `<file>`
// ("<file>.<16 hex digits>.tmp") or the one libzip makes beside such a temporary (a further
// "." and six characters).
bool IsRewriteTemporary(std::string_view name);
// Deletes the rewrite temporaries in `folder` whose names start with `prefix` and that were
// last written before this run of the program began: a run that was killed left them, and no
// rewrite of this run is still writing them. Errors ignored.
void RemoveStaleTemporaries(const fs::path& folder, std::string_view prefix);

// The cores this process may run on (a container or `taskset` can make them fewer than the
// machine has), at least one.
std::size_t UsableCores();

// The file's modification time as local seconds since 1970 (wall clock); nothing if missing.
std::optional<long long> ModificationLocalSeconds(const fs::path& file);

}  // namespace vm
