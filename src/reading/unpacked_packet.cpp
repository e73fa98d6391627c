#include "reading/unpacked_packet.h"

#include <sys/stat.h>
#include <zlib.h>

#include <optional>
#include <sstream>
#include <string_view>

#include "model/bounded_reads.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

// Its name is no packet's and matches none of the patterns Work is searched with.
const char* const kNoteName = "unpacked.vm";

// A file as a size and a time to the nanosecond; "-" for none.
std::string Stamp(const fs::path& file) {
    // Stamps are only compared for equality, so the nanoseconds need no leading zeros. Two absent
    // files both give "-" and count as unchanged.
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "-";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The bytes of a file as their CRC-32 and length; "-" for none, or for a file larger than a
// status file grows (its size and time alone then tell).
std::string Digest(const fs::path& file) {
    if (file.empty()) return "-";
    const BoundedFile read = ReadFileUpTo(file, 64 << 20);
    if (!read.bytes) return "-";
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(read.bytes->data()),
              static_cast<uInt>(read.bytes->size()));
    return std::to_string(read.bytes->size()) + ":" + std::to_string(crc);
}

struct Note {
    std::string packetFile;
    std::string bbsId;
    fs::path archive;
    std::string archiveStamp;
    std::string statusStamp;  // the status file as the archive holds it
    // Its bytes: a rewrite of the same size within one tick of the clock the file's time is
    // taken from keeps the time. Empty in a note of an earlier version, which has no line for it.
    std::string statusDigest;
};

fs::path NotePath(const AppContext& ctx) {
    return ctx.folder.Work() / kNoteName;
}

fs::path StatusFileOf(const AppContext& ctx, const std::string& packetFile) {
    // Without such a file the path is empty, which Stamp turns into "-".
    const std::string base = BbsIdOfFileName(packetFile);
    return FindNoCase(ctx.folder.Work(), base + ".Exp").value_or(fs::path());
}

std::optional<Note> ReadNote(const AppContext& ctx) {
    const auto bytes = ReadFileRange(NotePath(ctx), 0, 8192);
    if (!bytes) return std::nullopt;
    std::istringstream in(*bytes);
    Note note;
    std::string archive;
    if (!std::getline(in, note.packetFile) || !std::getline(in, note.bbsId) ||
        !std::getline(in, archive) || !std::getline(in, note.archiveStamp) ||
        !std::getline(in, note.statusStamp) || !IsPlainName(note.packetFile) || archive.empty())
        return std::nullopt;
    if (!std::getline(in, note.statusDigest)) note.statusDigest.clear();
    note.archive = archive;
    return note;
}

void WriteNote(const AppContext& ctx, const Note& note) {
    // A note that cannot be written only loses the crash safety it stands for.
    WriteFileAtomically(NotePath(ctx), note.packetFile + "\n" + note.bbsId + "\n" +
                                           note.archive.string() + "\n" + note.archiveStamp + "\n" +
                                           note.statusStamp + "\n" + note.statusDigest + "\n");
}

}  // namespace

void NoteUnpackedPacket(AppContext& ctx, const std::string& bbsId, const std::string& packetFile,
                        const fs::path& archive) {
    if (!IsPlainName(packetFile) || archive.empty()) return;
    const fs::path status = StatusFileOf(ctx, packetFile);
    WriteNote(ctx, {packetFile, bbsId, archive, Stamp(archive), Stamp(status), Digest(status)});
}

void NoteMarksStored(AppContext& ctx, const fs::path& archive) {
    auto note = ReadNote(ctx);
    if (!note) return;
    note->archive = archive;
    note->archiveStamp = Stamp(archive);
    const fs::path status = StatusFileOf(ctx, note->packetFile);
    note->statusStamp = Stamp(status);
    note->statusDigest = Digest(status);
    WriteNote(ctx, *note);
}

bool PacketFileReplaced(AppContext& ctx, const std::string& packetFile, const fs::path& archive) {
    const auto note = ReadNote(ctx);
    if (!note || !EqualsNoCase(note->packetFile, packetFile)) return false;
    // The cheap stamp comparison goes first, so an unchanged archive is not opened.
    return Stamp(archive) != note->archiveStamp && IsReadableArchive(archive);
}

void KeepMarksLeftInWork(AppContext& ctx) {
    const auto note = ReadNote(ctx);
    if (!note) return;
    const fs::path status = StatusFileOf(ctx, note->packetFile);
    if (status.empty()) return;
    // Nothing unstored: the same size and time, and the same bytes where the note has them.
    if (Stamp(status) == note->statusStamp &&
        (note->statusDigest.empty() || Digest(status) == note->statusDigest))
        return;
    if (Stamp(note->archive) != note->archiveStamp) {
        std::error_code ec;
        const bool deleted =
            !fs::exists(note->archive, ec) && fs::is_directory(note->archive.parent_path(), ec);
        if (deleted || IsReadableArchive(note->archive)) return;
    }
    const fs::path kept = KeptMarksFile(ctx.folder, note->packetFile);
    if (kept.empty() || !CreateFolder(ctx.folder.Data()) || !CopyFileAtomically(status, kept)) {
        ctx.prompts.Message("The message marks left in " + ctx.folder.Work().string() +
                                " for the packet " + note->packetFile + " cannot be kept in " +
                                ctx.folder.Data().string() + ". They are lost.",
                            kProgramTitle, Icon::Exclamation);
        return;
    }
    // Kept once is enough: emptying Work twice must not copy them again.
    Note stored = *note;
    stored.statusStamp = Stamp(status);
    stored.statusDigest = Digest(status);
    WriteNote(ctx, stored);
}

}  // namespace vm

namespace vm {

namespace {

constexpr std::string_view kDecompressing = "Decompressing ";

// "Decompressing <file>" and the progress bar, as far as the unpacking has come.
void TellUnpacking(Browser& b, const BackgroundUnpacking::State& now) {
    if (!now.writing.empty()) b.statusText = std::string(kDecompressing) + now.writing;
    if (now.total > 0) b.SetProgressTenth(static_cast<int>(10 * now.done / now.total));
}

}  // namespace

bool ShowBackgroundUnpacking(Browser& browser) {
    Browser& b = browser;
    if (!b.Unpacking().Busy()) {
        if (b.statusText.compare(0, kDecompressing.size(), kDecompressing) == 0) {
            b.statusText.clear();
            b.progress = 0;
            b.progressTenth = 0;
        }
        return false;
    }
    TellUnpacking(b, b.Unpacking().Now());
    return true;
}

bool AwaitWorkFile(const AppContext& ctx, const std::string& name) {
    Browser& b = ctx.browser;
    BackgroundUnpacking& unpacking = b.Unpacking();
    if (!unpacking.Pending(name)) return true;
    const std::string before = b.statusText;
    while (!unpacking.WaitFor(name, std::chrono::milliseconds(40))) {
        TellUnpacking(b, unpacking.Now());
        ctx.events.ProcessPending();
    }
    b.statusText = before;
    if (!unpacking.Pending(name)) return true;
    const BackgroundUnpacking::State now = unpacking.Now();
    ctx.prompts.Message("The packet " + b.openPacketMarker + " cannot be unpacked into " +
                            ctx.folder.Work().string() + " (" + now.error + ").",
                        kProgramTitle, Icon::Exclamation);
    // Work no longer holds the whole packet: its next opening unpacks it again.
    b.openPacketMarker = b.CurrentBbsId() + ".mik";
    return false;
}

std::uint64_t WorkFileSize(const AppContext& ctx, const std::string& name) {
    if (const auto pending = ctx.browser.Unpacking().PendingSize(name)) return *pending;
    std::error_code ec;
    const auto size = fs::file_size(ctx.folder.WorkFile(name), ec);
    return ec ? 0 : size;
}

}  // namespace vm
