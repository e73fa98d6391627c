#include "reading/message_status.h"

#include <fstream>
#include <utility>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "model/keys.h"
#include "reading/unpacked_packet.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

const char* const kPersonalCaption = "Message listing for 'Personal Messages'";
const char* const kListingCaptionStart = "Message listing for '";

// A name read from outside (the marker is a packet file name) must stay inside its folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

fs::path StatusFilePath(const AppContext& ctx, const std::string& base) {
    return ResolveNoCase(ctx.folder.Work(), base + ".Exp");
}

// The rewrite goes through <base>.Tmp, renamed over the status file only once it is whole, so
// a failing write leaves the marks as they were; the user hears of it, since the marks of the
// listing just left are then not kept.
void WriteStatusFile(AppContext& ctx, const std::string& base, const std::string& bytes) {
    const fs::path work = ctx.folder.Work();
    std::error_code ec;
    if (auto stale = FindNoCase(work, base + ".Tmp")) fs::remove(*stale, ec);
    const fs::path tmp = work / (base + ".Tmp");
    bool written = false;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        written = static_cast<bool>(out);
    }
    if (written) {
        fs::rename(tmp, StatusFilePath(ctx, base), ec);
        written = !ec;
    }
    if (!written) {
        fs::remove(tmp, ec);
        ctx.prompts.Message("The message marks cannot be saved in " + work.string() +
                                " (the disk may be full). The marks of this listing are lost.",
                            kProgramTitle, Icon::Exclamation);
    }
}

// What the packet's index lets a status file hold, as ReadStatusFile states it.
std::uint64_t StatusFileLimit(const AppContext& ctx, const std::string& base) {
    std::uint64_t limit = 64 << 10;
    const auto mix = FindNoCase(ctx.folder.Work(), base + ".mix");
    if (!mix) return limit;
    std::error_code ec;
    const auto size = fs::file_size(*mix, ec);
    if (ec) return limit;
    // The index is read a block at a time: a large one costs no more memory than a small one.
    constexpr std::size_t kBlock = kMixRecordSize * 4096;
    std::uint64_t declared = 0;
    for (std::uint64_t at = 0; at < size; at += kBlock) {
        const auto block = ReadFileRange(*mix, at, kBlock);
        if (!block || block->empty()) break;
        for (std::size_t i = 0; i + kMixRecordSize <= block->size(); i += kMixRecordSize)
            declared +=
                ParseMixRecord(std::string_view(*block).substr(i, kMixRecordSize)).total + 16;
    }
    return limit + 2 * declared;
}

using MarkedRow = MessageMark;

std::vector<MarkedRow> MarkedRows(const ContentsList& list) {
    std::vector<MarkedRow> out;
    out.reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const auto marked = list.MarkedAt(i);
        if (!marked || marked->position < 1) continue;
        out.push_back({marked->area, marked->position, marked->mark});
    }
    return out;
}

// The codes go by each row's position in its area rather than by list order: message numbers
// sorted as text do not follow index order once an area passes number 99999.
std::string AreaCodes(const std::vector<MarkedRow>& rows, long area) {
    std::string codes;
    for (const auto& r : rows) {
        if (r.area != area) continue;
        const auto p = static_cast<std::size_t>(r.position);
        if (codes.size() < p) codes.resize(p, '0');
        codes[p - 1] = static_cast<char>(r.code);
    }
    return codes;
}

// The area rule rewrites an area's whole line from the rows, which is right only for the
// area's own listing: it holds every message of the area. Rows of personal messages or search
// hits are a part of their areas: the area rule would turn the area's other messages Unread.
// Every listing but an area's own sets its rows one by one, which keeps the rest of each line.
bool IsAreaListing(const ContentsList& list) {
    return list.kind == ListingKind::AreaMessages;
}

void WriteListingMarks(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.statusText = "Saving message status...";
    ctx.events.ProcessPending();
    b.list.sortColumn = 0;
    b.list.sortAscending = true;
    b.list.SortOnce();

    const auto rows = MarkedRows(b.list);
    if (rows.empty()) return;
    const std::string base = b.CurrentBbsId();
    std::string bytes = ReadStatusFile(ctx);
    if (IsAreaListing(b.list)) {
        const long area = rows.front().area;
        bytes = ReplaceAreaMarks(bytes, area, AreaCodes(rows, area));
    } else {
        bytes = SetMessageMarks(bytes, rows);
    }
    WriteStatusFile(ctx, base, bytes);
}

// Leaving the packet is every selection outside the packet's own area, personal and new-files
// nodes. Selecting a BBS node counts too: its listing moves the marker away, and the next
// opening of the packet extracts the archive over Work, so marks not stored now would be lost.
bool LeavingPacket(const Browser& b) {
    if (!b.PacketOpen()) return false;
    const TreeNode* node = b.tree.Selected();
    return !node || node->key == b.openPacketMarker ||
           PacketKeyOf(b.tree, *node) != b.openPacketMarker;
}

// Marks the packet cannot take now wait in Data, which the exit and the next unpacking leave
// alone; the next unpacking of the packet brings them back. The copy keeps the status file's
// date, which tells whether it is newer than the archive's own.
void KeepMarks(AppContext& ctx, const fs::path& packet, const std::string& why) {
    const Browser& b = ctx.browser;
    const auto status = FindNoCase(ctx.folder.Work(), b.CurrentBbsId() + ".Exp");
    if (!status) return;  // no marks of this packet to lose
    const fs::path kept = KeptMarksFile(ctx.folder, b.openPacketMarker);
    const std::string head =
        "The message marks cannot be stored in the packet " + packet.string() + " (" + why + ")";
    if (!kept.empty() && CreateFolder(ctx.folder.Data()) && CopyFileAtomically(*status, kept)) {
        ctx.prompts.Message(head + ". Velmorinth keeps them until the packet can take them.",
                            kProgramTitle, Icon::Exclamation);
        return;
    }
    ctx.prompts.Message(head + ", nor kept in " + ctx.folder.Data().string() +
                            ". They are lost when another packet is opened or the program "
                            "closes.",
                        kProgramTitle, Icon::Exclamation);
}

}  // namespace

std::string ReadStatusFile(AppContext& ctx) {
    const std::string base = ctx.browser.CurrentBbsId();
    if (base.empty()) return {};
    const auto file = FindNoCase(ctx.folder.Work(), base + ".Exp");
    if (!file) return {};
    std::error_code ec;
    const auto size = fs::file_size(*file, ec);
    if (ec) return {};
    const std::uint64_t limit = StatusFileLimit(ctx, base);
    if (size <= limit) return ReadWholeFile(*file).value_or("");
    static std::string told;
    const std::string which = file->string() + ":" + std::to_string(size);
    if (told != which) {
        told = which;
        ctx.prompts.Message("The message status file " + file->string() + " holds " +
                                std::to_string(size) + " bytes, more than this packet can need (" +
                                std::to_string(limit) +
                                "). Its marks are not read: every message shows as unread.",
                            kProgramTitle, Icon::Exclamation);
    }
    return {};
}

void SaveMessageStatus(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (b.list.Empty()) return;
    if (b.list.IsMessageAt(0) && b.PacketOpen()) WriteListingMarks(ctx);
    if (LeavingPacket(b)) StoreStatusInPacket(ctx);
}

void StoreStatusInPacket(AppContext& ctx) {
    const Browser& b = ctx.browser;
    if (!b.PacketOpen() || !IsPlainName(b.openPacketMarker)) return;
    const std::string folder = ReadBbsFolder(ctx.folder, b.CurrentBbsId());
    if (folder.empty()) return;
    std::vector<fs::path> files;
    for (const auto& name : ListFiles(ctx.folder.Work(), "*.Exp"))
        files.push_back(ctx.folder.Work() / name);
    if (files.empty()) return;
    // Only into the packet itself: an archive made afresh would hold nothing but the marks.
    const auto archive = FindNoCase(folder, b.openPacketMarker);
    if (!archive) {
        // A packet the user deleted takes its marks with it; a download folder that is gone
        // (a drive not mounted) may come back with the packet in it.
        std::error_code ec;
        if (!fs::is_directory(fs::path(folder), ec))
            KeepMarks(ctx, fs::path(folder) / b.openPacketMarker,
                      "the download folder cannot be found");
        return;
    }
    // A newer download of the same name holds other messages: the marks of the packet read
    // are not its marks, and the old packet they belong to is gone.
    if (PacketFileReplaced(ctx, b.openPacketMarker, *archive)) return;
    const ArchiveResult result = AddFiles(*archive, files, /*keepDate=*/true);
    ctx.events.ProcessPending();
    if (!result.ok) {
        KeepMarks(ctx, *archive, result.error);
        return;
    }
    NoteMarksStored(ctx, *archive);
    // The packet holds the marks now, and its copy is the one to trust from here on.
    std::error_code ec;
    const fs::path kept = KeptMarksFile(ctx.folder, b.openPacketMarker);
    if (!kept.empty()) fs::remove(kept, ec);
}

bool RestoreKeptMarks(AppContext& ctx, const std::string& packetFile, const fs::path& packet) {
    const fs::path kept = KeptMarksFile(ctx.folder, packetFile);
    if (kept.empty()) return false;
    std::error_code ec;
    const auto keptTime = fs::last_write_time(kept, ec);
    if (ec) return false;
    // Packet names come round again (MYBBS.MO1 every Monday): a packet downloaded after the
    // marks were kept is another packet, whose messages they do not describe.
    const auto packetTime = fs::last_write_time(packet, ec);
    if (ec || packetTime > keptTime) return false;
    const std::string base = BbsIdOfFileName(packetFile);
    const fs::path target = StatusFilePath(ctx, base);
    // Unpacked files keep their entry's date, so a status file stored after the marks were
    // kept (by another copy of the program, or a removal that failed) shows as newer.
    const auto ownTime = fs::last_write_time(target, ec);
    if (!ec && ownTime > keptTime) return false;
    return CopyFileAtomically(kept, target);
}

void WriteStatusBytes(AppContext& ctx, const std::string& bytes) {
    WriteStatusFile(ctx, ctx.browser.CurrentBbsId(), bytes);
}

std::string StatusWithListedMarks(AppContext& ctx) {
    std::string bytes = ReadStatusFile(ctx);
    const auto rows = MarkedRows(ctx.browser.list);
    return rows.empty() ? bytes : SetMessageMarks(bytes, rows);
}

void MarkSelectedMessage(Browser& browser, MarkCode code) {
    ContentsList& list = browser.list;
    for (const std::size_t row : list.SelectedRows())
        if (list.IsMessageAt(row)) list.SetMark(row, code);
}

}  // namespace vm
