#include "store/archive_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "store/files.h"
#include "store/zip_library.h"
#include "store/zip_records.h"

namespace vm {

namespace {

using zip::Get16;
using zip::Get32;
using zip::kDescriptorSize;
using zip::kDirectoryFixed;
using zip::kDirectoryOffsetField;
using zip::kDirectorySignature;
using zip::kEndSignature;
using zip::kEndSize;
using zip::kLocalFixed;
using zip::kMaxOffset;
using zip::Put16;
using zip::Put32;

bool ReadAt(int fd, std::string& bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAt(int fd, std::string_view bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One central directory record, as bytes, with what the append needs of it.
struct DirectoryRecord {
    std::string bytes;
    std::string_view Name() const {
        return std::string_view(bytes).substr(kDirectoryFixed, Get16(bytes, 28));
    }
    // What its entry occupies before the directory, as far as the record tells.
    std::uint64_t EntryBytes() const {
        const bool descriptor = Get16(bytes, 8) & 0x0008;
        return kLocalFixed + Get16(bytes, 28) + Get16(bytes, 30) + Get32(bytes, 20) +
               (descriptor ? kDescriptorSize : 0);
    }
};

// The records of a central directory; nothing when it is not exactly `count` whole records.
std::optional<std::vector<DirectoryRecord>> ParseDirectory(std::string_view cd, std::size_t count) {
    std::vector<DirectoryRecord> records;
    std::size_t at = 0;
    while (at < cd.size()) {
        if (cd.size() - at < kDirectoryFixed || Get32(cd, at) != kDirectorySignature)
            return std::nullopt;
        const std::size_t length =
            kDirectoryFixed + Get16(cd, at + 28) + Get16(cd, at + 30) + Get16(cd, at + 32);
        if (cd.size() - at < length) return std::nullopt;
        records.push_back({std::string(cd.substr(at, length))});
        at += length;
    }
    if (records.size() != count) return std::nullopt;
    return records;
}

struct Layout {
    std::uint64_t directoryOffset = 0;
    std::vector<DirectoryRecord> records;
};

// The central directory of a plain archive: its end record is the archive's last 22 bytes and
// the directory ends where that record begins.
std::optional<Layout> ReadLayout(int fd, std::uint64_t size) {
    if (size < kEndSize || size > kMaxOffset) return std::nullopt;
    std::string end(kEndSize, '\0');
    if (!ReadAt(fd, end, size - kEndSize)) return std::nullopt;
    const std::uint32_t entries = Get16(end, 10), cdSize = Get32(end, 12),
                        cdOffset = Get32(end, 16);
    if (Get32(end, 0) != kEndSignature || Get16(end, 4) != 0 || Get16(end, 6) != 0 ||
        Get16(end, 8) != entries || Get16(end, 20) != 0 || entries == 0xFFFF ||
        std::uint64_t{cdOffset} + cdSize != size - kEndSize)
        return std::nullopt;
    std::string cd(cdSize, '\0');
    if (!ReadAt(fd, cd, cdOffset)) return std::nullopt;
    auto records = ParseDirectory(cd, entries);
    if (!records) return std::nullopt;
    return Layout{cdOffset, std::move(*records)};
}

// The files as a small archive of their own, built in memory by libzip: its entries are what
// the append writes, its directory records what it adds to the big one.
std::optional<std::string> MemoryArchive(const std::vector<fs::path>& files, std::string* error) {
    zip_error_t ze;
    Zip().zip_error_init(&ze);
    zip_source_t* buffer = Zip().zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buffer) {
        *error = Zip().zip_error_strerror(&ze);
        Zip().zip_error_fini(&ze);
        return std::nullopt;
    }
    Zip().zip_source_keep(buffer);  // still ours after zip_close, to read the archive back
    std::optional<std::string> bytes;
    if (zip_t* za = Zip().zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &ze)) {
        bool ok = true;
        for (const auto& file : files) {
            zip_source_t* data = Zip().zip_source_file(za, file.c_str(), 0, -1);
            const zip_int64_t index =
                data ? Zip().zip_file_add(za, file.filename().c_str(), data, ZIP_FL_ENC_GUESS) : -1;
            if (index < 0) {
                if (data) Zip().zip_source_free(data);
                ok = false;
                break;
            }
            Zip().zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        }
        if (!ok || Zip().zip_close(za) != 0) {
            *error = Zip().zip_strerror(za);
            Zip().zip_discard(za);
        } else if (Zip().zip_source_open(buffer) == 0) {
            Zip().zip_source_seek(buffer, 0, SEEK_END);
            const zip_int64_t length = Zip().zip_source_tell(buffer);
            Zip().zip_source_seek(buffer, 0, SEEK_SET);
            if (length > 0) {
                std::string out(static_cast<std::size_t>(length), '\0');
                if (Zip().zip_source_read(buffer, out.data(), out.size()) == length)
                    bytes = std::move(out);
            }
            Zip().zip_source_close(buffer);
        }
    } else {
        *error = Zip().zip_error_strerror(&ze);
    }
    Zip().zip_error_fini(&ze);
    Zip().zip_source_free(buffer);
    if (!bytes && error->empty()) *error = "Cannot build the entries to add";
    return bytes;
}

bool SameNameAsOneOf(std::string_view name, const std::vector<fs::path>& files) {
    return std::any_of(files.begin(), files.end(), [&](const fs::path& f) {
        return EqualsNoCase(name, f.filename().string());
    });
}

}  // namespace

AppendOutcome AppendToArchive(const fs::path& archive, const std::vector<fs::path>& files,
                              bool keepDate, std::string* error) {
    if (files.empty()) return AppendOutcome::NotSuitable;
    // A packet the program could not rewrite (a folder it may not write into) is left alone,
    // whichever way the archive happens to be laid out.
    const fs::path folder = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0) return AppendOutcome::NotSuitable;

    const int fd = ::open(archive.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return AppendOutcome::NotSuitable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return AppendOutcome::NotSuitable;
    const auto base = static_cast<std::uint64_t>(st.st_size);
    auto layout = ReadLayout(fd, base);
    if (!layout) return AppendOutcome::NotSuitable;

    std::string built;
    auto small = MemoryArchive(files, &built);
    if (!small) return AppendOutcome::NotSuitable;
    const std::string_view mem = *small;
    if (mem.size() < kEndSize || Get32(mem, mem.size() - kEndSize) != kEndSignature)
        return AppendOutcome::NotSuitable;
    const std::uint32_t memOffset = Get32(mem, mem.size() - kEndSize + 16);
    const std::uint32_t memSize = Get32(mem, mem.size() - kEndSize + 12);
    const std::uint32_t memCount = Get16(mem, mem.size() - kEndSize + 10);
    if (std::uint64_t{memOffset} + memSize + kEndSize != mem.size())
        return AppendOutcome::NotSuitable;
    auto added = ParseDirectory(mem.substr(memOffset, memSize), memCount);
    if (!added) return AppendOutcome::NotSuitable;

    // The directory: the old records but those replaced, then the new ones pointing past the
    // old end of the archive, where their entries go.
    std::string directory;
    std::uint64_t live = 0;
    std::size_t count = 0;
    for (const auto& record : layout->records) {
        if (SameNameAsOneOf(record.Name(), files)) continue;
        directory += record.bytes;
        live += record.EntryBytes();
        ++count;
    }
    for (auto& record : *added) {
        Put32(record.bytes, kDirectoryOffsetField,
              static_cast<std::uint32_t>(base + Get32(record.bytes, kDirectoryOffsetField)));
        directory += record.bytes;
        live += record.EntryBytes();
        ++count;
    }
    const std::string_view entries = mem.substr(0, memOffset);
    const std::uint64_t directoryOffset = base + entries.size();
    const std::uint64_t newSize = directoryOffset + directory.size() + kEndSize;
    if (count >= 0xFFFF || newSize > kMaxOffset) return AppendOutcome::NotSuitable;
    const std::uint64_t dead = newSize - std::min(newSize, live + directory.size() + kEndSize);
    if (dead > newSize / 16) return AppendOutcome::NotSuitable;

    std::string end(kEndSize, '\0');
    Put32(end, 0, kEndSignature);
    Put16(end, 8, static_cast<std::uint32_t>(count));
    Put16(end, 10, static_cast<std::uint32_t>(count));
    Put32(end, 12, static_cast<std::uint32_t>(directory.size()));
    Put32(end, 16, static_cast<std::uint32_t>(directoryOffset));
    std::string tail;
    tail.reserve(entries.size() + directory.size() + kEndSize);
    tail.append(entries).append(directory).append(end);
    if (tail.size() > kMaxAppendedBytes) return AppendOutcome::NotSuitable;

    // The old bytes are never touched: until the new end record is on the disk, readers find
    // the old one, and a failed write is cut off again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const auto cutBack = [&] {
        if (::ftruncate(fd, static_cast<off_t>(base)) == 0) {
            ::futimens(fd, times);
            ::fsync(fd);
        }
    };
    if (!WriteAt(fd, tail, base) || (keepDate && ::futimens(fd, times) != 0) || ::fsync(fd) != 0) {
        *error = "Cannot write " + archive.string() + ": " + std::strerror(errno);
        cutBack();
        return AppendOutcome::Failed;
    }
    // The archive must open with every entry it should hold; one that does not is cut back
    // to the archive it was, and the rewrite decides.
    int code = 0;
    zip_t* check = Zip().zip_open(archive.c_str(), ZIP_RDONLY, &code);
    const bool opens =
        check && Zip().zip_get_num_entries(check, 0) == static_cast<zip_int64_t>(count);
    if (check) Zip().zip_discard(check);
    if (opens) return AppendOutcome::Appended;
    cutBack();
    return AppendOutcome::NotSuitable;
}

}  // namespace vm
