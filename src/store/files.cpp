/*
 * Finds, lists, reads, maps and replaces files through POSIX calls and std::filesystem, comparing
 * names without regard to ASCII case. Listing and deleting share ListNames, which sorts what the
 * directory gives. Both atomic writers follow one path: a TempFile in the target's folder is
 * filled, closed and renamed over the target, and its destructor unlinks whatever was not
 * committed. Guarded reads of a mapping rest on a process-wide SIGBUS handler and a jump target
 * kept per thread. Failures come back as false, nullopt or a short or empty result, while the
 * deleting functions pass over them.
 */
#include "store/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

namespace vm {

namespace {

// Folds A to Z alone, whatever the locale; bytes above 0x7F compare as they are.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" and "?" against a name, both compared without regard to case.
bool GlobMatch(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    // The last star seen and where its match began. Going back to that one is enough, since an
    // earlier star could gain nothing that the later one cannot take.
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            // The star takes one more character and the rest of the pattern is tried again. "abcb"
            // against "*b" matches the first b, finds c left over, comes back here and ends on the
            // last b.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only stars may be left over: "abc" does not match "abc?", as "?" needs a character.
    return p == pattern.size();
}

// What a name in a folder is, from the directory's own record where it tells (no call per
// name: an outbox holds 10,000 files), else from the file.
enum class Kind { File, Folder, Link, Other };

// With `followLinks` a link is judged by its target, and one that leads nowhere fails the stat and
// becomes Other, so ListFiles leaves it out.
Kind KindOf(int folderFd, const dirent& entry, bool followLinks) {
    switch (entry.d_type) {
        case DT_REG:
            return Kind::File;
        case DT_DIR:
            return Kind::Folder;
        case DT_LNK:
            if (!followLinks) return Kind::Link;
            break;
        case DT_UNKNOWN:
            break;
        default:
            return Kind::Other;
    }
    struct stat st {};
    if (::fstatat(folderFd, entry.d_name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// The names in `folder` matching `pattern` whose kind `keep` takes, sorted case-insensitively.
template <typename Keep>
std::vector<std::string> ListNames(const fs::path& folder, std::string_view pattern,
                                   bool followLinks, Keep keep) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    // Belongs to `dir` and is closed with it, so it must not be closed separately.
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // The pattern is tested first, so a stat is spent at most on names that match.
        if (MatchesPattern(name, pattern) && keep(KindOf(fd, *entry, followLinks)))
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (LessNoCase(a, b)) return true;
        if (LessNoCase(b, a)) return false;
        return a < b;  // names differing only in case still list in a fixed order
    });
    return names;
}

// Sixteen lowercase digits, lowest four bits first. IsHexTemporary looks for exactly this length
// and alphabet, so the two must change together. An engine per thread needs no lock.
std::string RandomHex() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t v = engine();
    std::string out(16, '0');
    for (auto& c : out) {
        c = kDigits[v & 0xF];
        v >>= 4;
    }
    return out;
}

// A bare file name has an empty parent path, which cannot be opened as a folder; "." stands for
// it.
fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A rename lives in the directory, so the directory itself is synced to bring the new name to the
// disk.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is already done; a folder that cannot sync loses nothing more
    ::close(fd);
}

// When this run began: a temporary written before it belongs to no rewrite of this run.
const auto kRunStarted = fs::file_time_type::clock::now();

bool IsHexTemporary(std::string_view name) {
    constexpr std::string_view kTail = ".tmp";
    // 17 is the dot and the 16 digits. In "A.0123456789abcdef.tmp", 22 characters long, the digits
    // start at 2 and the dot before them is at 22 - 4 - 17 = 1.
    if (name.size() < 17 + kTail.size() || name.substr(name.size() - kTail.size()) != kTail)
        return false;
    const std::string_view hex = name.substr(name.size() - kTail.size() - 16, 16);
    return name[name.size() - kTail.size() - 17] == '.' &&
           hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool IsRewriteTemporary(std::string_view name) {
    if (IsHexTemporary(name)) return true;
    // libzip writes "<archive>.XXXXXX" beside the archive it rewrites, here our temporary.
    return name.size() > 7 && name[name.size() - 7] == '.' &&
           IsHexTemporary(name.substr(0, name.size() - 7));
}

void RemoveStaleTemporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Both the prefix and the generated ending must fit, so other files in the folder are left
        // alone.
        if (name.size() < prefix.size() || !EqualsNoCase(name.substr(0, prefix.size()), prefix) ||
            !IsRewriteTemporary(name))
            continue;
        std::error_code fileEc;
        // is_regular_file follows links, hence the separate test for a link.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
        const auto written = it->last_write_time(fileEc);
        // A file whose time cannot be read stays, and so does one written since the start, which
        // may belong to a rewrite still going on.
        if (!fileEc && written < kRunStarted) fs::remove(it->path(), fileEc);
    }
}

bool LessNoCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared unsigned, so bytes above 0x7F sort after ASCII whether or not char is signed on
        // the platform.
        return static_cast<unsigned char>(LowerAscii(x)) <
               static_cast<unsigned char>(LowerAscii(y));
    });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The equal sizes checked first keep std::equal within `b`, whose end it is not given.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string LowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// An exact name wins over one in another case. symlink_status does not follow links, so a link
// counts as present even when its target is missing.
std::optional<fs::path> FindNoCase(const fs::path& folder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    fs::path exact = folder / std::string(name);
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    // The names are read as the directory gives them, without a path made of each: an outbox
    // of 10,000 messages is looked through for a marker that is mostly not there.
    std::optional<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        // Of several names differing only in case the smallest by bytes is taken, "README" before
        // "Readme", so the answer does not hang on the order of the directory.
        if (EqualsNoCase(entryName, name) && (!found || entryName < *found))
            found = std::string(entryName);
    }
    ::closedir(dir);
    if (!found) return std::nullopt;
    return folder / *found;
}

// When nothing matches, the name comes back as given, which suits a file about to be created.
fs::path ResolveNoCase(const fs::path& folder, std::string_view name) {
    return FindNoCase(folder, name).value_or(folder / std::string(name));
}

bool ExistsNoCase(const fs::path& folder, std::string_view name) {
    return FindNoCase(folder, name).has_value();
}

// The length 3 is spelled out because the set ends in a NUL character, which would otherwise end
// the string and drop out of the set.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (GlobMatch(name, pattern)) return true;
    // DOS lets "*.*" (and "X.*") match names that have no extension at all.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        // "README" fails "*.*" for want of a dot, then passes against "*"; likewise "X" passes
        // "X.*" as plain "X".
        return GlobMatch(name, pattern.substr(0, pattern.size() - 2));
    }
    return false;
}

std::vector<std::string> ListFiles(const fs::path& folder, std::string_view pattern) {
    // A link counts as what it leads to.
    return ListNames(folder, pattern, true, [](Kind kind) { return kind == Kind::File; });
}

bool CreateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories also returns false for a folder that was there already, so the state
    // afterwards is what counts.
    return fs::is_directory(folder, ec);
}

void EmptyFolder(const fs::path& folder) {
    DeleteMatching(folder, "*");
}

void RemoveFolder(const fs::path& folder) {
    EmptyFolder(folder);
    std::error_code ec;
    // Removes an empty folder only: EmptyFolder leaves subfolders, and with one inside the folder
    // stays too, without a report.
    fs::remove(folder, ec);
}

// The names are gathered before the first removal, so deleting does not disturb the reading of the
// directory. Real subfolders are kept.
void DeleteMatching(const fs::path& folder, std::string_view pattern) {
    // A link to a folder is removed as the link it is.
    for (const auto& name :
         ListNames(folder, pattern, false, [](Kind kind) { return kind != Kind::Folder; })) {
        std::error_code ec;
        fs::remove(folder / name, ec);
    }
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    // Sized once: growing by doubling would hold up to twice the file for a while.
    std::error_code ec;
    // The size is just a hint for the reservation. When it is unknown or from 1 TiB up, the string
    // grows as the loop reads.
    if (const auto size = fs::file_size(file, ec); !ec && size < (std::uint64_t{1} << 40))
        bytes.reserve(static_cast<std::size_t>(size));
    // The last block is usually short: read() then fails, but gcount() still tells how much came.
    // 70000 bytes arrive as 65536 and 4464.
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, in.gcount());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadFileRange(const fs::path& file, std::uint64_t offset,
                                         std::size_t count) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    auto size = static_cast<std::uint64_t>(in.tellg());
    // Starting at or past the end is an empty result, not a failure. With a size of 100, an offset
    // of 90 and a count of 50, 10 bytes are read.
    if (offset >= size) return std::string();
    // The caller's count is only an upper bound; never allocate past the end of the file.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    std::string bytes(wanted, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(wanted));
    if (in.bad()) return std::nullopt;
    // A file that shrank since its size was taken gives fewer bytes; the zeros filled in
    // beforehand must not pass for content.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

SharedReadFile::SharedReadFile(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The size is taken once here and does not follow later growth.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
        size_ = static_cast<std::uint64_t>(st.st_size);
}

SharedReadFile::~SharedReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

// pread carries its own offset and leaves the descriptor's position alone, so threads can read
// through one object at once. A short count means the end or an error, which are not told apart.
std::size_t SharedReadFile::ReadAt(std::uint64_t offset, char* into, std::size_t length) const {
    std::size_t done = 0;
    while (fd_ >= 0 && done < length) {
        const ssize_t n =
            ::pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

MappedFile::MappedFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // mmap refuses a length of zero, so an empty file is left unmapped. A mapping that was made
    // outlives the descriptor closed below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* at =
            ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) {
            data_ = static_cast<char*>(at);
            size_ = static_cast<std::uint64_t>(st.st_size);
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, static_cast<std::size_t>(size_));
}

void MappedFile::Release(std::uint64_t from, std::uint64_t to) const {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Rounded inwards, so that only pages wholly inside the range go. With pages of 4096, 5000 to
    // 13000 becomes 8192 to 12288. A partly filled last page of the file is kept.
    from = (from + page - 1) / page * page;
    to = std::min(to, size_) / page * page;
    if (!data_ || to <= from) return;
    // The mapping stays: only the pages go, read afresh if they are wanted again.
    ::madvise(data_ + from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
}

namespace {

// Where a guarded read of this thread goes back to when the mapping's bytes are gone.
thread_local sigjmp_buf* mappedReadReturn = nullptr;
struct sigaction busBefore {};

void OnBusError(int, siginfo_t*, void*) {
    if (sigjmp_buf* back = mappedReadReturn) {
        // Cleared before the jump, so a later fault outside a guarded read does not land in a
        // frame that has ended.
        mappedReadReturn = nullptr;
        siglongjmp(*back, 1);
    }
    // Not a read of ours: the fault happens again under the handling there was before.
    ::sigaction(SIGBUS, &busBefore, nullptr);
}

}  // namespace

// Runs `read` and returns false when a SIGBUS cut it short, as happens when a mapped file is
// truncated. The jump skips destructors, so `read` must hold no object that needs one at the time.
// Calls must not nest either: the inner one clears the jump target of the outer.
bool ReadMappedSafely(void (*read)(void*), void* context) {
    // The handler belongs to the whole process and is installed once, at the first call.
    // `busBefore` keeps the handling it replaced.
    static const bool guarded = [] {
        struct sigaction on {};
        on.sa_sigaction = OnBusError;
        // Not blocked while handled: the read jumps out of the handler, and the thread must
        // hear of the next fault too.
        on.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&on.sa_mask);
        return ::sigaction(SIGBUS, &on, &busBefore) == 0;
    }();
    if (!guarded) {
        read(context);
        return true;
    }
    sigjmp_buf back;
    // Returns 0 when set and 1 after a jump. The signal mask need not be saved, as the handler
    // runs with SA_NODEFER and an empty mask and so leaves it unchanged.
    if (sigsetjmp(back, 0) != 0) return false;
    mappedReadReturn = &back;
    read(context);
    mappedReadReturn = nullptr;
    return true;
}

std::optional<TempFile> TempFile::Create(const fs::path& folder, std::string_view name,
                                         std::string* error) {
    // Leave room for the suffix within the usual 255-byte name limit.
    std::string stem(name.substr(0, 200));
    int lastErrno = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // At most 200 + 1 + 16 + 4 = 221 bytes, which leaves room for the seven that libzip adds
        // when it rewrites such a file.
        fs::path path = folder / (stem + "." + RandomHex() + ".tmp");
        // O_EXCL makes the open fail when the name exists, so two writers never share a temporary.
        // Only that failure is worth another random name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TempFile(std::move(path), fd);
        lastErrno = errno;
        if (lastErrno != EEXIST) break;
    }
    if (error) {
        *error = "Cannot create a temporary file in " + folder.string() + ": " +
                 std::strerror(lastErrno);
    }
    return std::nullopt;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), committed_(other.committed_) {
    // The source gives up both duties, or its destructor would close the descriptor and unlink the
    // file that the new object now owns.
    other.fd_ = -1;
    other.committed_ = true;
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
}

bool TempFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop goes on with the rest.
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TempFile::CopyFrom(const fs::path& from) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    static constexpr std::size_t kChunk = 1 << 20;
    std::string buffer(kChunk, '\0');
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file, a negative count a failed read. What was copied until then
        // stays in the temporary and goes with it.
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

bool TempFile::Close(bool sync) {
    // Already closed counts as success, so Commit may follow an earlier Close.
    if (fd_ < 0) return true;
    bool ok = !sync || ::fsync(fd_) == 0;
    // close comes first in the condition, so the descriptor is released even when the sync failed.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
}

bool TempFile::Commit(const fs::path& target) {
    // Closed before the rename, so an error reported at closing leaves the target as it was.
    if (!Close()) return false;
    // The rename replaces the target in one step: a reader opening it gets the old file or the new
    // one. If it fails, `committed_` stays false and the destructor removes the temporary.
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    committed_ = true;
    SyncFolder(FolderOf(target));
    return true;
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    // Made in the target's own folder because a rename cannot cross file systems.
    auto temp = TempFile::Create(FolderOf(file), file.filename().string());
    return temp && temp->Write(bytes) && temp->Commit(file);
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return false;
    auto temp = TempFile::Create(FolderOf(to), to.filename().string());
    if (!temp || !temp->CopyFrom(from)) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the copying, since each write would move the modification time, and before Commit,
    // which closes the descriptor.
    if (::futimens(temp->Descriptor(), times) != 0) return false;
    return temp->Commit(to);
}

std::optional<long long> ModificationLocalSeconds(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    struct tm local {};
    if (!::localtime_r(&st.st_mtime, &local)) return std::nullopt;
    // The local clock reading is counted as if it were UTC: a time of 0 in a zone two hours ahead
    // reads 02:00 and gives 7200. Compare it only with values made the same way.
    return static_cast<long long>(::timegm(&local));
}

std::size_t UsableCores() {
    std::size_t cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    // The affinity mask may allow the process fewer cores than the machine has.
    // hardware_concurrency can return 0, hence the minimum of one below.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    return std::max<std::size_t>(cores, 1);
}

}  // namespace vm
