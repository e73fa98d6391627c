#include "store/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "store/files.h"
#include "store/zip_records.h"

namespace vm {

namespace {

using zip::Append16;
using zip::Append32;
using zip::kDirectoryFixed;
using zip::kDirectorySignature;
using zip::kEndSignature;
using zip::kEndSize;
using zip::kLocalFixed;
using zip::kLocalSignature;
using zip::kMaxOffset;

// What libzip writes for a deflated file of a Unix host: made by Unix, software 6.3; version
// 2.0 needed; the flag of the best compression.
constexpr std::uint16_t kMadeBy = 0x033F;
constexpr std::uint16_t kNeeded = 20;
constexpr std::uint16_t kFlags = 0x0002;
constexpr std::uint16_t kDeflated = 8;
constexpr int kLevel = Z_BEST_COMPRESSION;
constexpr int kMemLevel = 9;
// Offsets or sizes past kMaxOffset, and this many entries, need ZIP64, which libzip writes.
constexpr std::size_t kMaxEntries = 0xFFFF;

// Files above this are deflated while they are written, never held whole.
constexpr std::uint64_t kStreamedAbove = 4 << 20;
// The files read and deflated together before their entries are written.
constexpr std::uint64_t kBatchBytes = 32 << 20;
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kMaxThreads = 16;
// Files per thread below which another thread costs more than it gives.
constexpr std::size_t kFilesPerThread = 32;

// The DOS date and time of a modification time, in local time, as libzip sets them.
struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) + 1;  // 1980-01-01 when the time cannot be converted
};

DosStamp DosStampOf(time_t when) {
    struct tm tm {};
    DosStamp stamp;
    if (!::localtime_r(&when, &tm)) return stamp;
    if (tm.tm_year < 80) tm.tm_year = 80;
    stamp.date = static_cast<std::uint16_t>(((tm.tm_year + 1900 - 1980) << 9) +
                                            ((tm.tm_mon + 1) << 5) + tm.tm_mday);
    stamp.time =
        static_cast<std::uint16_t>((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
    return stamp;
}

// What an entry's headers say of its file.
struct EntryFacts {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t compressed = 0;
    DosStamp stamp;
    std::uint32_t attributes = 0;  // the external attributes: the Unix mode in the high half
};

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A source opened for reading when it is a plain file (a pipe or a device in its place would
// hold the read up), its mode and time put into `facts` and its size into `size`; -1 else.
Descriptor OpenSource(const fs::path& path, EntryFacts& facts, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        facts.stamp = DosStampOf(st.st_mtime);
        facts.attributes = (static_cast<std::uint32_t>(st.st_mode) & 0xFFFF) << 16;
        size = static_cast<std::uint64_t>(st.st_size);
        return Descriptor(fd);
    }
    if (fd >= 0) ::close(fd);
    return Descriptor(-1);
}

// Reads the whole file, unless it is above `most` bytes; its mode and time go into `facts`.
enum class Read { Whole, Large, Failed };
Read ReadWhole(const fs::path& path, std::uint64_t most, std::string& bytes, EntryFacts& facts) {
    std::uint64_t size = 0;
    const Descriptor in = OpenSource(path, facts, size);
    if (in.fd < 0) return Read::Failed;
    if (size > most) return Read::Large;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(in.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read::Failed;
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    return Read::Whole;
}

// One raw deflate stream, reset for each entry, with libzip's parameters.
class Deflater {
  public:
    Deflater() {
        ok_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) ==
              Z_OK;
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    bool Ok() const { return ok_; }
    bool Reset() { return deflateReset(&z_) == Z_OK; }

    // Deflates `in` and appends the output to `out`; `finish` ends the stream.
    bool Feed(std::string_view in, bool finish, std::string& out) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        for (;;) {
            const std::size_t room =
                std::max<std::size_t>(deflateBound(&z_, static_cast<uLong>(z_.avail_in)), 4096);
            const std::size_t at = out.size();
            out.resize(at + room);
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            z_.avail_out = static_cast<uInt>(room);
            const int code = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
            out.resize(at + room - z_.avail_out);
            if (code == Z_STREAM_END) return true;
            if (code != Z_OK && code != Z_BUF_ERROR) return false;
            if (!finish && z_.avail_in == 0) return true;
        }
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

// Output through a buffer, counting where in the archive it stands.
class Output {
  public:
    explicit Output(int fd) : fd_(fd) { buffer_.reserve(kChunk * 2); }
    std::uint64_t Offset() const { return flushed_ + buffer_.size(); }
    std::string& Buffer() { return buffer_; }
    bool Append(std::string_view bytes) {
        buffer_.append(bytes);
        return buffer_.size() < kChunk || Flush();
    }
    bool Flush() {
        std::string_view rest(buffer_);
        while (!rest.empty()) {
            const ssize_t n = ::pwrite(fd_, rest.data(), rest.size(), static_cast<off_t>(flushed_));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                return false;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
            flushed_ += static_cast<std::uint64_t>(n);
        }
        buffer_.clear();
        return true;
    }
    // Writes over bytes already flushed.
    bool Patch(std::uint64_t at, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    std::uint64_t flushed_ = 0;
    std::string buffer_;
};

std::string LocalHeader(const std::string& name, const EntryFacts& f) {
    std::string h;
    h.reserve(kLocalFixed + name.size());
    Append32(h, kLocalSignature);
    Append16(h, kNeeded);
    Append16(h, kFlags);
    Append16(h, kDeflated);
    Append16(h, f.stamp.time);
    Append16(h, f.stamp.date);
    Append32(h, f.crc);
    Append32(h, static_cast<std::uint32_t>(f.compressed));
    Append32(h, static_cast<std::uint32_t>(f.size));
    Append16(h, static_cast<std::uint32_t>(name.size()));
    Append16(h, 0);
    h += name;
    return h;
}

void AddDirectoryRecord(std::string& cd, const std::string& name, const EntryFacts& f,
                        std::uint64_t offset) {
    Append32(cd, kDirectorySignature);
    Append16(cd, kMadeBy);
    Append16(cd, kNeeded);
    Append16(cd, kFlags);
    Append16(cd, kDeflated);
    Append16(cd, f.stamp.time);
    Append16(cd, f.stamp.date);
    Append32(cd, f.crc);
    Append32(cd, static_cast<std::uint32_t>(f.compressed));
    Append32(cd, static_cast<std::uint32_t>(f.size));
    Append16(cd, static_cast<std::uint32_t>(name.size()));
    Append16(cd, 0);  // extra field
    Append16(cd, 0);  // comment
    Append16(cd, 0);  // disk
    Append16(cd, 0);  // internal attributes
    Append32(cd, f.attributes);
    Append32(cd, static_cast<std::uint32_t>(offset));
    cd += name;
}

// A name libzip would store as it is, flagged as nothing.
bool PlainAscii(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

// Runs work(worker) on `threads` threads, the caller's among them, and waits for them all.
template <typename Work>
void OnThreads(std::size_t threads, const Work& work) {
    if (threads == 0) return;
    std::vector<std::thread> helpers;
    // The work is shared out as it goes, so fewer threads than asked still do all of it.
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
    }
    work(std::size_t{0});
    for (auto& helper : helpers) helper.join();
}

// One file as a worker left it.
struct Packed {
    enum class State : std::uint8_t { Waiting, Deflated, Large, Failed };
    State state = State::Waiting;
    EntryFacts facts;
    std::string data;
};

// A large file deflated straight into the archive: its header is written first and its sizes
// and CRC put into it once known.
ZipWriteOutcome StreamEntry(Output& out, const ZipWriterSource& source, EntryFacts& facts,
                            std::string* error) {
    std::uint64_t size = 0;
    const Descriptor in = OpenSource(source.path, facts, size);
    if (in.fd < 0) {
        *error = "Cannot read " + source.path.string();
        return ZipWriteOutcome::Failed;
    }
    const std::uint64_t header = out.Offset();
    if (!out.Append(LocalHeader(source.name, facts))) return ZipWriteOutcome::Failed;
    Deflater deflater;
    if (!deflater.Ok()) return ZipWriteOutcome::Failed;
    std::string chunk(kChunk, '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint64_t dataStart = out.Offset();
    for (;;) {
        const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "Cannot read " + source.path.string();
            return ZipWriteOutcome::Failed;
        }
        const std::string_view piece(chunk.data(), static_cast<std::size_t>(n));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(n));
        facts.size += piece.size();
        if (!deflater.Feed(piece, n == 0, out.Buffer())) return ZipWriteOutcome::Failed;
        if (out.Buffer().size() >= kChunk && !out.Flush()) return ZipWriteOutcome::Failed;
        if (n == 0) break;
    }
    facts.crc = static_cast<std::uint32_t>(crc);
    facts.compressed = out.Offset() - dataStart;
    if (facts.size >= kMaxOffset || facts.compressed >= kMaxOffset)
        return ZipWriteOutcome::NotSuitable;
    if (!out.Flush() || !out.Patch(header, LocalHeader(source.name, facts)))
        return ZipWriteOutcome::Failed;
    return ZipWriteOutcome::Written;
}

}  // namespace

ZipWriteOutcome WriteZipArchive(int fd, const std::vector<ZipWriterSource>& given,
                                std::string* error, std::size_t* entries) {
    // A later file of a name (compared without regard to case) replaces an earlier one, as an
    // entry added under the name of one already there does.
    std::vector<const ZipWriterSource*> sources;
    {
        std::unordered_map<std::string, std::size_t> last;
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (!PlainAscii(given[i].name)) return ZipWriteOutcome::NotSuitable;
            last[LowerCaseAscii(given[i].name)] = i;
        }
        for (std::size_t i = 0; i < given.size(); ++i)
            if (last[LowerCaseAscii(given[i].name)] == i) sources.push_back(&given[i]);
    }
    if (sources.size() >= kMaxEntries) return ZipWriteOutcome::NotSuitable;
    const std::size_t n = sources.size();
    *entries = n;
    const std::size_t cores = std::min(kMaxThreads, UsableCores());

    Output out(fd);
    std::string directory;
    directory.reserve(n * (kDirectoryFixed + 16));
    std::vector<Packed> packed(n);
    std::vector<std::string> scratch(cores);
    std::vector<std::optional<Deflater>> deflaters(cores);
    const auto writeFailed = [&] {
        *error = std::strerror(errno ? errno : EIO);
        return ZipWriteOutcome::Failed;
    };
    // The files' sizes, looked up on the threads, lay out the batches, and within a batch the
    // largest files are deflated first: a large record file left to the end would keep the
    // other threads waiting for it.
    std::vector<std::uint64_t> sizes(n, 0);
    {
        std::atomic<std::size_t> next{0};
        OnThreads(std::clamp<std::size_t>(n / (kFilesPerThread * 4), 1, cores), [&](std::size_t) {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
                struct stat st {};
                if (::stat(sources[i]->path.c_str(), &st) == 0)
                    sizes[i] = static_cast<std::uint64_t>(st.st_size);
            }
        });
    }
    std::vector<std::size_t> order;
    for (std::size_t written = 0; written < n;) {
        // A batch: the files from the first not yet written up to a batch's bytes. A file too
        // large to hold is a batch of its own, deflated as it is written.
        std::size_t end = written;
        for (std::uint64_t bytes = 0; end < n && bytes < kBatchBytes; ++end) {
            if (sizes[end] > kStreamedAbove) {
                if (end == written) packed[end++].state = Packed::State::Large;
                break;
            }
            bytes += sizes[end];
        }
        order.resize(0);
        for (std::size_t i = written; i < end; ++i)
            if (packed[i].state == Packed::State::Waiting) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
        std::atomic<std::size_t> next{0};
        const std::size_t threads =
            std::clamp<std::size_t>(order.size() / kFilesPerThread, 1, cores);
        OnThreads(order.empty() ? 0 : threads, [&](std::size_t worker) {
            for (std::size_t k;
                 (k = next.fetch_add(1, std::memory_order_relaxed)) < order.size();) {
                Packed& p = packed[order[k]];
                std::string& raw = scratch[worker];
                // A file grown past the limit since its size was looked up is streamed too.
                const Read read = ReadWhole(sources[order[k]]->path, kStreamedAbove, raw, p.facts);
                if (read != Read::Whole) {
                    p.state = read == Read::Large ? Packed::State::Large : Packed::State::Failed;
                    continue;
                }
                auto& deflater = deflaters[worker];
                if (!deflater) deflater.emplace();
                p.facts.size = raw.size();
                p.facts.crc = static_cast<std::uint32_t>(
                    crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(raw.data()),
                          static_cast<uInt>(raw.size())));
                if (!deflater->Ok() || !deflater->Reset() || !deflater->Feed(raw, true, p.data)) {
                    p.state = Packed::State::Failed;
                    continue;
                }
                p.facts.compressed = p.data.size();
                p.state = Packed::State::Deflated;
            }
        });
        // The batch's entries, in order.
        for (; written < end; ++written) {
            const ZipWriterSource& source = *sources[written];
            Packed& p = packed[written];
            const std::uint64_t offset = out.Offset();
            errno = 0;
            if (p.state == Packed::State::Failed) {
                *error = "Cannot read " + source.path.string();
                return ZipWriteOutcome::Failed;
            }
            if (p.state == Packed::State::Large) {
                const ZipWriteOutcome streamed = StreamEntry(out, source, p.facts, error);
                if (streamed == ZipWriteOutcome::Failed && error->empty()) return writeFailed();
                if (streamed != ZipWriteOutcome::Written) return streamed;
            } else {
                if (offset + kLocalFixed + source.name.size() + p.data.size() >= kMaxOffset)
                    return ZipWriteOutcome::NotSuitable;
                if (!out.Append(LocalHeader(source.name, p.facts)) || !out.Append(p.data))
                    return writeFailed();
                std::string().swap(p.data);
            }
            AddDirectoryRecord(directory, source.name, p.facts, offset);
        }
    }
    const std::uint64_t directoryOffset = out.Offset();
    if (directoryOffset + directory.size() >= kMaxOffset) return ZipWriteOutcome::NotSuitable;
    std::string end;
    Append32(end, kEndSignature);
    Append16(end, 0);
    Append16(end, 0);
    Append16(end, static_cast<std::uint32_t>(n));
    Append16(end, static_cast<std::uint32_t>(n));
    Append32(end, static_cast<std::uint32_t>(directory.size()));
    Append32(end, static_cast<std::uint32_t>(directoryOffset));
    Append16(end, 0);
    errno = 0;
    if (!out.Append(directory) || !out.Append(end) || !out.Flush()) return writeFailed();
    return ZipWriteOutcome::Written;
}

bool EndsAsWritten(const fs::path& archive, std::size_t entries) {
    Descriptor in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    std::string end(kEndSize, '\0');
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || st.st_size < static_cast<off_t>(kEndSize) ||
        ::pread(in.fd, end.data(), kEndSize, st.st_size - static_cast<off_t>(kEndSize)) !=
            static_cast<ssize_t>(kEndSize))
        return false;
    return zip::Get32(end, 0) == kEndSignature && zip::Get16(end, 8) == entries &&
           zip::Get16(end, 10) == entries &&
           std::uint64_t{zip::Get32(end, 12)} + zip::Get32(end, 16) + kEndSize ==
               static_cast<std::uint64_t>(st.st_size);
}

}  // namespace vm
