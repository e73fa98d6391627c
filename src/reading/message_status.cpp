#include "reading/message_status.h"

#include <fstream>

#include "formats/codecs.h"
#include "model/keys.h"
#include "store/archive.h"
#include "store/files.h"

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
                            "Velmorinth", Icon::Exclamation);
    }
}

struct MarkedRow {
    long area;
    long position;
    MarkCode code;
};

std::vector<MarkedRow> MarkedRows(const ContentsList& list) {
    std::vector<MarkedRow> out;
    out.reserve(list.Size());
    for (const auto& row : list.Rows()) {
        const auto code = MarkOfRowKind(row.kind);
        if (!code) continue;
        const auto key = ParseMessageKey(row.key);
        if (!key || key->position < 1) continue;
        out.push_back({LeadingNumber(key->area), key->position, *code});
    }
    return out;
}

// The codes go by each row's position in its area rather than by list order: message numbers
// sorted as text do not follow index order once an area passes number 99999.
std::string AreaCodes(const std::vector<MarkedRow>& rows, long area) {
    std::string codes;
    for (const auto& r : rows) {
        if (r.area != area || r.position > 65535) continue;
        const auto p = static_cast<std::size_t>(r.position);
        if (codes.size() < p) codes.resize(p, '0');
        codes[p - 1] = static_cast<char>(r.code);
    }
    return codes;
}

// The area rule rewrites an area's whole line from the rows, which is right only for the
// area's own listing: it holds every message of the area. The New Files node keeps the rows
// of the listing before it under a caption of its own; when those are personal messages, a
// part of their areas, the area rule would turn the first row's other messages Unread. Every
// listing but an area's own sets its rows one by one, which keeps the rest of each line.
bool IsAreaListing(const std::string& caption) {
    return caption != kPersonalCaption && caption.rfind(kListingCaptionStart, 0) == 0;
}

void WriteListingMarks(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.secondo = "Saving message status...";
    ctx.events.ProcessPending();
    b.list.sortColumn = 0;
    b.list.sortAscending = true;
    b.list.SortOnce();

    const auto rows = MarkedRows(b.list);
    if (rows.empty()) return;
    const std::string base = b.CurrentBbsId();
    std::string bytes = ReadWholeFile(StatusFilePath(ctx, base)).value_or("");
    if (IsAreaListing(b.contentsCaption)) {
        const long area = rows.front().area;
        bytes = ReplaceAreaMarks(bytes, area, AreaCodes(rows, area));
    } else {
        for (const auto& r : rows) bytes = SetMessageMark(bytes, r.area, r.position, r.code);
    }
    WriteStatusFile(ctx, base, bytes);
}

// Leaving the packet is every selection outside the packet's own area, personal and new-files
// nodes. Selecting a BBS node counts too: its listing moves the marker away, and the next
// opening of the packet extracts the archive over Work, so marks not stored now would be lost.
bool LeavingPacket(const Browser& b) {
    if (!b.PacketOpen()) return false;
    const TreeNode* node = b.tree.Selected();
    return !node || node->parentKey != b.openPacketMarker;
}

}  // namespace

RowKind RowKindOfMark(MarkCode code) {
    switch (code) {
        case MarkCode::Read:
            return RowKind::ReadMessage;
        case MarkCode::Replied:
            return RowKind::RepliedMessage;
        case MarkCode::Forwarded:
            return RowKind::ForwardedMessage;
        case MarkCode::Unread:
            break;
    }
    return RowKind::UnreadMessage;
}

std::optional<MarkCode> MarkOfRowKind(RowKind kind) {
    switch (kind) {
        case RowKind::UnreadMessage:
            return MarkCode::Unread;
        case RowKind::ReadMessage:
            return MarkCode::Read;
        case RowKind::RepliedMessage:
            return MarkCode::Replied;
        case RowKind::ForwardedMessage:
            return MarkCode::Forwarded;
        default:
            return std::nullopt;
    }
}

void SaveMessageStatus(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (b.list.Empty()) return;
    if (IsMessageRow(b.list.Rows().front().kind) && b.PacketOpen()) WriteListingMarks(ctx);
    if (LeavingPacket(b)) StoreStatusInPacket(ctx);
}

void StoreStatusInPacket(AppContext& ctx) {
    const Browser& b = ctx.browser;
    if (!b.PacketOpen() || !IsPlainName(b.openPacketMarker)) return;
    const std::string folder = ReadBbsFolder(ctx.folder, b.CurrentBbsId());
    if (folder.empty()) return;
    // Only into the packet itself: an archive made afresh would hold nothing but the marks.
    const auto archive = FindNoCase(folder, b.openPacketMarker);
    if (!archive) return;
    std::vector<fs::path> files;
    for (const auto& name : ListFiles(ctx.folder.Work(), "*.Exp"))
        files.push_back(ctx.folder.Work() / name);
    if (files.empty()) return;
    const ArchiveResult result = AddFiles(*archive, files, /*keepDate=*/true);
    ctx.events.ProcessPending();
    // The packet is left as it was; the marks live on only in Work, which the next unpacking
    // and the exit empty.
    if (!result.ok) {
        ctx.prompts.Message("The message marks cannot be stored in the packet " +
                                archive->string() + " (" + result.error +
                                "). They are lost when another packet is opened or the program "
                                "closes.",
                            "Velmorinth", Icon::Exclamation);
    }
}

void MarkSelectedMessage(AppContext& ctx, MarkCode code) {
    Row* row = ctx.browser.list.Selected();
    if (!row || !IsMessageRow(row->kind)) return;
    row->kind = RowKindOfMark(code);
    ++ctx.browser.list.revision;
}

}  // namespace vm
