#include "store/archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/archive_append.h"
#include "store/files.h"
#include "store/zip_library.h"
#include "store/zip_writer.h"

namespace vm {

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { Zip().zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* zf) const { Zip().zip_fclose(zf); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

std::string OpenError(int code) {
    zip_error_t error;
    Zip().zip_error_init_with_code(&error, code);
    std::string text = Zip().zip_error_strerror(&error);
    Zip().zip_error_fini(&error);
    return text;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

ArchiveResult Failure(std::string error) {
    ArchiveResult result;
    result.error = std::move(error);
    return result;
}

// The plain name an entry is written under: its own name, or the last part of a name inside
// a folder ("MYBBS/MYBBS.INF", as some archivers pack a door's folder) when every part leads
// down, never up or to the root. Empty when there is none.
std::string_view LastNamePart(std::string_view name) {
    if (IsPlainName(name)) return name;
    if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
    std::string_view part;
    for (std::string_view rest = name;;) {
        const auto cut = rest.find_first_of("/\\");
        part = rest.substr(0, cut);
        if (!IsPlainName(part)) return {};
        if (cut == std::string_view::npos) return part;
        rest.remove_prefix(cut + 1);
    }
}

// How many entries go by each plain name (without regard to case): a name inside a folder is
// taken only when no other entry goes by it, so which of two files wins is never a guess.
std::unordered_map<std::string, int> NamesInUse(zip_t* za, zip_int64_t count) {
    std::unordered_map<std::string, int> uses;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = Zip().zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw) continue;
        const std::string_view plain = LastNamePart(raw);
        if (!plain.empty()) ++uses[LowerCaseAscii(plain)];
    }
    return uses;
}

// Why an entry may not be written into the target folder; nothing when it may.
std::optional<std::string> Refusal(zip_t* za, zip_uint64_t index, const char* rawName,
                                   const zip_stat_t& st, std::uint64_t writtenSoFar,
                                   const ArchiveLimits& limits,
                                   const std::unordered_map<std::string, int>& uses) {
    if (!rawName) return "an entry without a name";
    std::string_view name(rawName);
    // "..", an absolute name or a backslash (a separator to DOS archivers) could all lead out
    // of the folder; callers only ever look for plain names.
    if (!IsPlainName(name)) {
        const std::string_view plain = LastNamePart(name);
        const auto use = plain.empty() ? uses.end() : uses.find(LowerCaseAscii(plain));
        if (use == uses.end() || use->second != 1) return "a name with a folder part";
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (Zip().zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0) {
        if (opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG) return "not a plain file (a link or a folder)";
        } else if (attributes & 0x10u) {  // the DOS folder attribute
            return "a folder";
        }
    }
    if (!(st.valid & ZIP_STAT_SIZE)) return "an entry of unknown size";
    if (st.size > limits.maxEntrySize) return "larger than the limit for one entry";
    if (st.size > limits.maxTotalSize - std::min(writtenSoFar, limits.maxTotalSize)) {
        return "beyond the limit for the whole archive";
    }
    return std::nullopt;
}

enum class EntryOutcome { Written, Refused, WriteFailed, Stopped };

// Entries this large are inflated by ISA-L from their raw deflate bytes; below it zlib through
// libzip costs no more.
constexpr std::uint64_t kInflateFastAbove = std::uint64_t{1} << 20;

// Gives the finished temporary file the entry's date and renames it over the file of its name.
EntryOutcome CommitEntry(const zip_stat_t& st, const fs::path& folder, const std::string& name,
                         const fs::path& target, TempFile& temp, std::string* error) {
    // The file keeps the entry's date, as archivers do: "newer than the copy" tests on the
    // unpacked files (the INF copy) compare the dates the BBS gave them.
    if (st.valid & ZIP_STAT_MTIME) {
        const struct timespec times[2] = {{0, UTIME_NOW}, {st.mtime, 0}};
        ::futimens(temp.Descriptor(), times);
    }
    // Work and TmpWork are scratch copies of an archive that stays on disk; they need no sync.
    if (!temp.Close(false)) {
        *error = "Cannot write " + (folder / name).string() + ": " + std::strerror(errno);
        return EntryOutcome::WriteFailed;
    }
    // A rename needs no space; it fails for this name alone (a sub-folder of that name).
    if (!temp.Commit(target)) {
        *error = "Cannot replace " + (folder / name).string() + ": " + std::strerror(errno);
        return EntryOutcome::Refused;
    }
    return EntryOutcome::Written;
}

// Inflates a deflated entry into `temp`, checking its length and CRC as libzip does: a
// damaged entry is refused, never written whole.
EntryOutcome InflateEntry(zip_t* za, zip_uint64_t index, const std::string& name,
                          const zip_stat_t& st, const fs::path& folder, TempFile& temp,
                          std::string* error, const std::function<void(std::uint64_t)>& wrote,
                          const std::atomic<bool>* stop) {
    ZipFileHandle raw(Zip().zip_fopen_index(za, index, ZIP_FL_COMPRESSED));
    if (!raw) {
        *error = Zip().zip_strerror(za);
        return EntryOutcome::Refused;
    }
    // Written a megabyte at a time, told of every 64 KiB.
    static constexpr std::size_t kIn = 1 << 18, kOut = 1 << 20, kStep = 1 << 16;
    const std::unique_ptr<unsigned char[]> in(new unsigned char[kIn]), out(new unsigned char[kOut]);
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 a ZIP entry declares
    std::uint64_t written = 0;
    std::size_t filled = 0;
    bool inputEnded = false;
    const auto flush = [&] {
        const bool ok = filled == 0 || temp.Write(std::string_view(
                                           reinterpret_cast<const char*>(out.get()), filled));
        filled = 0;
        return ok;
    };
    while (state->block_state != ISAL_BLOCK_FINISH) {
        if (stop && stop->load(std::memory_order_relaxed)) return EntryOutcome::Stopped;
        if (state->avail_in == 0 && !inputEnded) {
            const zip_int64_t n = Zip().zip_fread(raw.get(), in.get(), kIn);
            if (n < 0) {
                *error = Zip().zip_file_strerror(raw.get());
                return EntryOutcome::Refused;
            }
            inputEnded = n == 0;
            state->next_in = in.get();
            state->avail_in = static_cast<std::uint32_t>(n);
        }
        state->next_out = out.get() + filled;
        state->avail_out = static_cast<std::uint32_t>(std::min(kStep, kOut - filled));
        const std::uint32_t inBefore = state->avail_in, outBefore = state->avail_out;
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK) {
            *error = "holds damaged data";
            return EntryOutcome::Refused;
        }
        const std::size_t produced = outBefore - state->avail_out;
        written += produced;
        filled += produced;
        if (written > st.size) {
            *error = "holds more data than its header declares";
            return EntryOutcome::Refused;
        }
        if ((filled == kOut || state->block_state == ISAL_BLOCK_FINISH) && !flush()) {
            *error = "Cannot write " + (folder / name).string() + ": " + std::strerror(errno);
            return EntryOutcome::WriteFailed;
        }
        if (wrote && produced > 0) wrote(written);
        // Nothing taken and nothing given: the input ended, or cannot go on, before the end.
        if (produced == 0 && state->avail_in == inBefore && (inputEnded || inBefore > 0) &&
            state->block_state != ISAL_BLOCK_FINISH) {
            *error = "holds less data than its header declares";
            return EntryOutcome::Refused;
        }
    }
    if (written != st.size) {
        *error = "holds less data than its header declares";
        return EntryOutcome::Refused;
    }
    if (state->crc != st.crc) {
        *error = "holds data that fails its CRC check";
        return EntryOutcome::Refused;
    }
    return EntryOutcome::Written;
}

// Decompresses one entry into a temporary file of the folder and renames it over the file of
// that name. Never writes more than the entry's header declares, whatever the data holds.
EntryOutcome ExtractEntry(zip_t* za, zip_uint64_t index, const std::string& name,
                          const zip_stat_t& st, const fs::path& folder, const fs::path& target,
                          std::string* error, const std::function<void(std::uint64_t)>& wrote,
                          const std::atomic<bool>* stop = nullptr) {
    ZipFileHandle entry(Zip().zip_fopen_index(za, index, 0));
    if (!entry) {
        *error = Zip().zip_strerror(za);
        return EntryOutcome::Refused;
    }
    auto temp = TempFile::Create(folder, name, error);
    if (!temp) return EntryOutcome::WriteFailed;
    if (st.valid & ZIP_STAT_COMP_METHOD && st.comp_method == ZIP_CM_DEFLATE &&
        st.valid & ZIP_STAT_CRC && st.valid & ZIP_STAT_ENCRYPTION_METHOD &&
        st.encryption_method == ZIP_EM_NONE && st.size >= kInflateFastAbove) {
        entry.reset();
        const EntryOutcome fast =
            InflateEntry(za, index, name, st, folder, *temp, error, wrote, stop);
        if (fast != EntryOutcome::Written) return fast;
        return CommitEntry(st, folder, name, target, *temp, error);
    }
    static constexpr std::size_t kChunk = 1 << 16;
    std::string buffer(kChunk, '\0');
    std::uint64_t written = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) return EntryOutcome::Stopped;
        zip_int64_t n = Zip().zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) {
            *error = Zip().zip_file_strerror(entry.get());
            return EntryOutcome::Refused;
        }
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        if (wrote) wrote(written);
        if (written > st.size) {
            *error = "holds more data than its header declares";
            return EntryOutcome::Refused;
        }
        if (!temp->Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            *error = "Cannot write " + (folder / name).string() + ": " + std::strerror(errno);
            return EntryOutcome::WriteFailed;
        }
    }
    if (written != st.size) {
        *error = "holds less data than its header declares";
        return EntryOutcome::Refused;
    }
    return CommitEntry(st, folder, name, target, *temp, error);
}

// The files of a folder by their names without regard to case, read once: an entry replaces
// the file of its name in whatever letters it has, and looking each entry up in a listing of
// the folder would cost the square of the entries for a reply packet of thousands.
class FolderNames {
  public:
    explicit FolderNames(const fs::path& folder) : folder_(folder) {
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name(entry->d_name);
                if (name == "." || name == "..") continue;
                exact_.insert(name);
                // The first name in byte order stands for all that differ only in case.
                auto [it, added] = names_.try_emplace(LowerCaseAscii(name), name);
                if (!added && name < it->second) it->second = name;
            }
            ::closedir(dir);
        }
    }
    // The file of that very name first, as FindNoCase takes it.
    fs::path Resolve(const std::string& name) const {
        if (exact_.count(name) > 0) return folder_ / name;
        const auto it = names_.find(LowerCaseAscii(name));
        return folder_ / (it == names_.end() ? name : it->second);
    }
    void Added(const std::string& name) {
        if (exact_.count(name) > 0 || names_.count(LowerCaseAscii(name)) > 0) return;
        exact_.insert(name);
        names_.emplace(LowerCaseAscii(name), name);
    }

  private:
    fs::path folder_;
    std::unordered_set<std::string> exact_;
    std::unordered_map<std::string, std::string> names_;
};

// A ZIP with no entries: libzip removes an archive rather than write one empty.
constexpr std::string_view kEmptyZip("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

bool SyncPath(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

struct Source {
    fs::path path;
    std::string name;
};

// The files to store, each checked readable before the archive is touched, so that a missing
// file fails the whole operation instead of leaving half an archive.
std::optional<std::vector<Source>> CheckSources(const std::vector<fs::path>& files,
                                                std::string* error) {
    std::vector<Source> sources;
    for (const auto& file : files) {
        std::string name = file.filename().string();
        std::error_code ec;
        if (!IsPlainName(name) || !fs::is_regular_file(file, ec) ||
            ::access(file.c_str(), R_OK) != 0) {
            *error = "Cannot read " + file.string();
            return std::nullopt;
        }
        sources.push_back({file, std::move(name)});
    }
    return sources;
}

// The entries of an open archive by their names folded to lower case, so that adding many
// files replaces the old entries of each in one look-up instead of a walk over every entry.
// Names compare without regard to case in the store, so "X.EXP" is the entry "x.Exp"
// replaces; keeping both would unpack two files that stand for one.
class EntriesByName {
  public:
    explicit EntriesByName(zip_t* za) {
        const zip_int64_t count = Zip().zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char* entry =
                    Zip().zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
                byName_[LowerCaseAscii(entry)].push_back(static_cast<zip_uint64_t>(i));
    }
    // Deletes every entry of the name.
    void Delete(zip_t* za, const std::string& name) {
        const auto it = byName_.find(LowerCaseAscii(name));
        if (it == byName_.end()) return;
        for (const zip_uint64_t index : it->second) Zip().zip_delete(za, index);
        byName_.erase(it);
    }
    void Added(const std::string& name, zip_uint64_t index) {
        byName_[LowerCaseAscii(name)].push_back(index);
    }

  private:
    std::unordered_map<std::string, std::vector<zip_uint64_t>> byName_;
};

// The entries an open archive will hold when closed: those not deleted.
zip_int64_t LiveEntries(zip_t* za) {
    zip_int64_t live = 0;
    const zip_int64_t count = Zip().zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (Zip().zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0) ++live;
    }
    return live;
}

// Writes a new archive holding `files` with WriteZipArchive, under a temporary name renamed
// over `archive` once it is on the disk. Nothing when the writer declines the files: the
// archive is then written by libzip.
std::optional<ArchiveResult> WriteNewArchive(const fs::path& archive,
                                             const std::vector<fs::path>& files,
                                             std::string* error) {
    std::vector<ZipWriterSource> sources;
    sources.reserve(files.size());
    for (const auto& file : files) {
        std::string name = file.filename().string();
        if (!IsPlainName(name)) return std::nullopt;
        sources.push_back({file, std::move(name)});
    }
    if (sources.empty()) return std::nullopt;
    struct stat old {};
    const bool hadArchive = ::stat(archive.c_str(), &old) == 0;
    if (hadArchive && !S_ISREG(old.st_mode)) return std::nullopt;
    auto temp = TempFile::Create(FolderOf(archive), archive.filename().string(), error);
    if (!temp) return Failure(*error);
    std::string why;
    std::size_t entries = 0;
    switch (WriteZipArchive(temp->Descriptor(), sources, &why, &entries)) {
        case ZipWriteOutcome::NotSuitable:
            return std::nullopt;
        case ZipWriteOutcome::Failed:
            return Failure(why.rfind("Cannot read ", 0) == 0
                               ? why
                               : "Cannot write " + archive.string() + ": " + why);
        case ZipWriteOutcome::Written:
            break;
    }
    if (!temp->Close(true))
        return Failure("Cannot write " + archive.string() + ": " + std::strerror(errno));
    if (!EndsAsWritten(temp->Path(), entries))
        return Failure("Cannot write " + archive.string() + ": it did not read back whole");
    if (hadArchive) ::chmod(temp->Path().c_str(), old.st_mode & 07777);
    if (!temp->Commit(archive))
        return Failure("Cannot replace " + archive.string() + ": " + std::strerror(errno));
    ArchiveResult result;
    for (const auto& source : sources) result.written.push_back(source.name);
    result.ok = true;
    return result;
}

// Writes `sources` into the archive, starting from a copy of the old archive when `update`,
// all under a temporary name in the archive's folder that replaces the archive at the end.
ArchiveResult RewriteArchive(const fs::path& archive, const std::vector<fs::path>& files,
                             bool update, bool keepDate) {
    ArchiveResult result;
    // A new archive is written by our own writer; libzip writes what it declines and updates
    // archives that are there.
    if (!update) {
        auto written = WriteNewArchive(archive, files, &result.error);
        if (written) return *written;
    }
    auto sources = CheckSources(files, &result.error);
    if (!sources) return result;

    struct stat old {};
    const bool hadArchive = ::stat(archive.c_str(), &old) == 0;
    if (hadArchive && !S_ISREG(old.st_mode)) return Failure(archive.string() + " is not a file");
    update = update && hadArchive;
    if (update && sources->empty()) {
        result.ok = true;
        return result;
    }

    auto temp = TempFile::Create(FolderOf(archive), archive.filename().string(), &result.error);
    if (!temp) return result;
    if (update && !temp->CopyFrom(archive)) {
        return Failure("Cannot copy " + archive.string() + ": " + std::strerror(errno));
    }
    if (!update && sources->empty() && !temp->Write(kEmptyZip)) {
        return Failure("Cannot write " + archive.string() + ": " + std::strerror(errno));
    }
    if (!temp->Close(false)) {
        return Failure("Cannot write " + archive.string() + ": " + std::strerror(errno));
    }

    if (!sources->empty()) {
        int code = 0;
        ZipHandle za(
            Zip().zip_open(temp->Path().c_str(), update ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &code));
        if (!za)
            return Failure("Cannot open the archive " + archive.string() + ": " + OpenError(code));
        EntriesByName entries(za.get());
        for (const auto& source : *sources) {
            entries.Delete(za.get(), source.name);
            zip_source_t* data = Zip().zip_source_file(za.get(), source.path.c_str(), 0, -1);
            if (!data)
                return Failure("Cannot read " + source.path.string() + ": " +
                               Zip().zip_strerror(za.get()));
            zip_int64_t index = Zip().zip_file_add(za.get(), source.name.c_str(), data,
                                                   ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
            if (index < 0) {
                Zip().zip_source_free(data);
                return Failure("Cannot add " + source.name + ": " + Zip().zip_strerror(za.get()));
            }
            Zip().zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index),
                                           ZIP_CM_DEFLATE, 0);
            entries.Added(source.name, static_cast<zip_uint64_t>(index));
        }
        const zip_int64_t live = LiveEntries(za.get());
        // zip_close writes the data; on success it has released the handle.
        if (Zip().zip_close(za.get()) != 0) {
            return Failure("Cannot write " + archive.string() + ": " +
                           Zip().zip_strerror(za.get()));
        }
        (void)za.release();
        if (!SyncPath(temp->Path())) {
            return Failure("Cannot write " + archive.string() + ": " + std::strerror(errno));
        }
        // The old entries are copied as they are, so a damaged archive that still opens can
        // come out as one that does not: a packet lost for the sake of its marks. The new
        // archive replaces the old one only when it opens with every entry it should hold.
        ZipHandle check(Zip().zip_open(temp->Path().c_str(), ZIP_RDONLY, &code));
        if (!check || Zip().zip_get_num_entries(check.get(), 0) != live) {
            return Failure("Cannot add to the archive " + archive.string() +
                           ": it is damaged, and a rewrite would not open again");
        }
    }

    if (hadArchive) ::chmod(temp->Path().c_str(), old.st_mode & 07777);
    if (keepDate && hadArchive) {
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        if (::utimensat(AT_FDCWD, temp->Path().c_str(), times, 0) != 0) {
            return Failure("Cannot keep the date of " + archive.string() + ": " +
                           std::strerror(errno));
        }
    }
    if (!temp->Commit(archive)) {
        return Failure("Cannot replace " + archive.string() + ": " + std::strerror(errno));
    }
    for (const auto& source : *sources) result.written.push_back(source.name);
    result.ok = true;
    return result;
}

}  // namespace

ArchiveResult ExtractAll(const fs::path& archive, const fs::path& folder,
                         const ArchiveProgress& progress, const ArchiveLimits& limits,
                         const LaterEntries& later) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ArchiveResult missing = Failure("The folder " + folder.string() + " is missing");
        missing.folderFailed = true;
        return missing;
    }
    int code = 0;
    ZipHandle za(Zip().zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!za) return Failure("Cannot open the archive " + archive.string() + ": " + OpenError(code));

    ArchiveResult result;
    result.ok = true;
    const zip_int64_t count = Zip().zip_get_num_entries(za.get(), 0);
    std::uint64_t total = 0;
    std::string lastName;
    const auto uses = NamesInUse(za.get(), std::min<zip_int64_t>(count, limits.maxEntries));
    // Progress goes by the bytes the entries declare, reported as each chunk is written: one
    // large entry is most of a packet's work.
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < std::min<zip_int64_t>(count, limits.maxEntries); ++i) {
        zip_stat_t st;
        Zip().zip_stat_init(&st);
        if (Zip().zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_SIZE))
            declared += std::min<std::uint64_t>(st.size, limits.maxEntrySize);
    }
    std::uint64_t done = 0;  // bytes of the entries before this one, written or not
    // An entry may write more or fewer bytes than it declares: what is reported never goes
    // back.
    int reported = 0;
    const auto percentAt = [&](std::uint64_t bytes) {
        const int percent =
            declared == 0
                ? 0
                : static_cast<int>(std::min<std::uint64_t>(bytes, declared) * 100 / declared);
        reported = std::max(reported, percent);
        return reported;
    };
    FolderNames names(folder);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = Zip().zip_get_name(za.get(), index, ZIP_FL_ENC_RAW);
        const std::string shown = rawName ? rawName : "";
        if (static_cast<std::uint64_t>(i) >= limits.maxEntries) {
            result.skipped.push_back(shown);
            continue;
        }
        zip_stat_t st;
        Zip().zip_stat_init(&st);
        if (Zip().zip_stat_index(za.get(), index, 0, &st) != 0) {
            result.skipped.push_back(shown);
            continue;
        }
        if (Refusal(za.get(), index, rawName, st, total, limits, uses)) {
            result.skipped.push_back(shown);
            if (st.valid & ZIP_STAT_SIZE)
                done += std::min<std::uint64_t>(st.size, limits.maxEntrySize);
            continue;
        }
        const std::string plain(LastNamePart(shown));
        if (later && later(plain, st.size)) {
            result.deferred.push_back({index, plain, st.size});
            total += st.size;
            done += st.size;
            continue;
        }
        if (progress) progress(percentAt(done), plain);
        lastName = plain;
        std::string error;
        std::function<void(std::uint64_t)> wrote;
        if (progress)
            wrote = [&](std::uint64_t bytes) { progress(percentAt(done + bytes), plain); };
        const EntryOutcome outcome =
            ExtractEntry(za.get(), index, plain, st, folder, names.Resolve(plain), &error, wrote);
        if (outcome == EntryOutcome::Written) names.Added(plain);
        done += st.size;
        switch (outcome) {
            case EntryOutcome::Written:
                total += st.size;
                result.written.push_back(plain);
                break;
            case EntryOutcome::Refused:
            case EntryOutcome::Stopped:
                result.skipped.push_back(shown);
                break;
            case EntryOutcome::WriteFailed:
                // A full disk or a folder that refuses files fails every entry after this one.
                result.ok = false;
                result.folderFailed = true;
                result.error = std::move(error);
                return result;
        }
    }
    if (progress && !lastName.empty()) progress(100, lastName);
    return result;
}

ArchiveResult ExtractDeferred(const fs::path& archive, const fs::path& folder,
                              const std::vector<DeferredEntry>& entries,
                              const std::function<void(std::size_t, std::uint64_t)>& wrote,
                              const std::function<void(std::size_t)>& whole,
                              const std::atomic<bool>& stop) {
    int code = 0;
    ZipHandle za(Zip().zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!za) return Failure("Cannot open the archive " + archive.string() + ": " + OpenError(code));
    ArchiveResult result;
    result.ok = true;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const DeferredEntry& e = entries[k];
        zip_stat_t st;
        Zip().zip_stat_init(&st);
        // The same entry as when it was left: an archive replaced since holds other files.
        const char* raw = Zip().zip_get_name(za.get(), e.index, ZIP_FL_ENC_RAW);
        if (Zip().zip_stat_index(za.get(), e.index, 0, &st) != 0 || !raw ||
            LastNamePart(raw) != e.name || st.size != e.size) {
            result.ok = false;
            result.error = "The archive " + archive.string() + " changed while it was unpacked";
            return result;
        }
        std::string error;
        const FolderNames names(folder);
        const EntryOutcome outcome = ExtractEntry(
            za.get(), e.index, e.name, st, folder, names.Resolve(e.name), &error,
            [&](std::uint64_t bytes) {
                if (wrote) wrote(k, bytes);
            },
            &stop);
        switch (outcome) {
            case EntryOutcome::Written:
                result.written.push_back(e.name);
                if (whole) whole(k);
                break;
            case EntryOutcome::Stopped:
                return result;
            case EntryOutcome::Refused:
            case EntryOutcome::WriteFailed:
                result.ok = false;
                result.folderFailed = outcome == EntryOutcome::WriteFailed;
                result.error = e.name + ": " + error;
                return result;
        }
    }
    return result;
}

ArchiveResult AddFiles(const fs::path& archive, const std::vector<fs::path>& files, bool keepDate) {
    // A packet's marks are a few kilobytes beside many megabytes of messages: they are
    // appended where the archive allows it, so the messages are neither copied nor recompressed.
    ArchiveResult result;
    auto sources = CheckSources(files, &result.error);
    if (!sources) return result;
    std::error_code ec;
    const auto size = fs::file_size(archive, ec);
    if (ec || size < kRewriteWholeBelowBytes) return RewriteArchive(archive, files, true, keepDate);
    switch (AppendToArchive(archive, files, keepDate, &result.error)) {
        case AppendOutcome::Appended:
            for (const auto& source : *sources) result.written.push_back(source.name);
            result.ok = true;
            return result;
        case AppendOutcome::Failed:
            return result;
        case AppendOutcome::NotSuitable:
            break;
    }
    return RewriteArchive(archive, files, true, keepDate);
}

bool IsReadableArchive(const fs::path& archive) {
    int code = 0;
    return ZipHandle(Zip().zip_open(archive.c_str(), ZIP_RDONLY, &code)) != nullptr;
}

std::vector<std::string> ArchiveEntryNames(const fs::path& archive) {
    std::vector<std::string> names;
    int code = 0;
    ZipHandle zip(Zip().zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!zip) return names;
    const zip_int64_t count = Zip().zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name =
            Zip().zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        std::string entry(name);
        const std::size_t slash = entry.find_last_of("/\\");
        names.push_back(slash == std::string::npos ? entry : entry.substr(slash + 1));
    }
    return names;
}

ArchiveResult WriteArchive(const fs::path& archive, const std::vector<fs::path>& files) {
    return RewriteArchive(archive, files, false, false);
}

}  // namespace vm
