#include "replies/reply_packet.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/bounded_reads.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "reading/outbox_editing.h"
#include "replies/area_config.h"
#include "replies/qwk_reply.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;

// A record or area-change file of another BBS than `id`.
bool OtherBbsFile(const fs::path& file, const std::string& id) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = name.substr(dot);
    return (EqualsNoCase(ext, ".upl") || EqualsNoCase(ext, ".pdq") || EqualsNoCase(ext, ".olc")) &&
           !EqualsNoCase(name.substr(0, dot), id);
}

// Written into `Out` before a reply packet is unpacked there and removed once it is whole: found
// at a later start, it tells that the load was cut short and `Out` holds only part of it.
const std::string kLoadMarker(kReplyPacketLoadMarker);
// Set while this process unpacks, so that events run meanwhile do not take its marker for one
// left by an earlier run.
bool loadingNow = false;

// Written before an outbox already safe in its reply packet is emptied, removed last.
const std::string kClearMarker(kOutboxClearMarker);
bool clearingNow = false;

bool IsLoadMarker(const std::string& name) {
    return EqualsNoCase(name, kLoadMarker) || EqualsNoCase(name, kClearMarker);
}

// The files in `Out`, read once for the checks of one operation: each look at a folder of
// 10,000 waiting messages reads all of their names.
struct OutListing {
    fs::path folder;
    std::vector<std::string> names;  // as ListFiles gives them

    explicit OutListing(const AppContext& ctx)
        : folder(ctx.folder.Out()), names(ListFiles(folder, "*.*")) {}
    // The file of the name as FindNoCase finds it: in these letters, else the first in others.
    std::optional<fs::path> Find(std::string_view name) const {
        const std::string* other = nullptr;
        for (const auto& n : names) {
            if (n == name) return folder / n;
            if (!other && EqualsNoCase(n, name)) other = &n;
        }
        if (other) return folder / *other;
        return std::nullopt;
    }
};

std::vector<fs::path> OutboxFiles(const OutListing& out) {
    std::vector<fs::path> files;
    // The temporary of a rewrite cut short (the load marker's own, when the program was
    // killed as it began a load) is no waiting message, and no door is to receive it.
    for (const auto& name : out.names)
        if (!IsLoadMarker(name) && !IsRewriteTemporary(name)) files.push_back(out.folder / name);
    return files;
}

std::vector<fs::path> OutboxFiles(const AppContext& ctx) {
    return OutboxFiles(OutListing(ctx));
}

NodeKind SelectedKind(const AppContext& ctx) {
    const TreeNode* node = ctx.browser.tree.Selected();
    return node ? node->kind : NodeKind::Computer;
}

// Empties `Out` so that a kill at any point leaves nothing that passes for the outbox: the
// clear marker goes first, then the record file, the texts, the load marker, and the clear
// marker last. A later start that finds the marker finishes the work.
void EmptyOutFolder(AppContext& ctx) {
    const fs::path marker = ctx.folder.Out() / kClearMarker;
    std::vector<fs::path> files = OutboxFiles(ctx);
    if (files.empty() && !FindNoCase(ctx.folder.Out(), kLoadMarker)) {
        EmptyFolder(ctx.folder.Out());
        return;
    }
    clearingNow = true;
    WriteFileAtomically(marker, "emptied after packing\r\n");
    std::stable_partition(files.begin(), files.end(), [](const fs::path& f) {
        const std::string name = f.filename().string();
        return name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".upl");
    });
    std::error_code ec;
    for (const fs::path& file : files) fs::remove(file, ec);
    if (auto load = FindNoCase(ctx.folder.Out(), kLoadMarker)) fs::remove(*load, ec);
    for (const auto& name : ListFiles(ctx.folder.Out(), "*.*"))
        if (!EqualsNoCase(name, kClearMarker)) fs::remove(ctx.folder.Out() / name, ec);
    fs::remove(marker, ec);
    clearingNow = false;
}

// An emptying of `Out` that an earlier run began (its outbox was safe in the reply packet by
// then) and did not finish: what is left is a remnant, and packed it would shrink the reply
// packet. The emptying is finished; the reply packet holds the outbox.
bool FinishInterruptedClear(AppContext& ctx, const OutListing& out) {
    if (clearingNow || loadingNow || !out.Find(kClearMarker)) return false;
    EmptyOutFolder(ctx);
    ctx.browser.outbox.owner.clear();
    return true;
}

// The texts the records of `<id>.upl` in `Out` name that are not in `Out`.
std::vector<std::string> MissingTexts(const OutListing& out, const std::string& id) {
    std::vector<std::string> missing;
    const auto upl = out.Find(id + ".upl");
    if (!upl) return missing;
    const BoundedFile read = ReadFileUpTo(*upl, kMaxUplBytes);
    if (!read.bytes) return missing;
    std::unordered_set<std::string> present;
    for (const auto& name : out.names) present.insert(LowerCaseAscii(name));
    for (const UplRecord& r : ReadUplRecords(*read.bytes)) {
        const std::string name = FieldText(r.fileName);
        if (IsWaitingMessageFileName(name) && present.count(LowerCaseAscii(name)) == 0)
            missing.push_back(name);
    }
    return missing;
}

// The BBS id in the letters of its descriptor (the key of its node), else as given.
std::string BbsKeyOf(const AppContext& ctx, const std::string& id) {
    if (auto dir = FindNoCase(ctx.folder.Data(), id + ".dir"))
        return BbsIdOfFileName(dir->filename().string());
    return id;
}

std::string StampOf(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return {};
    const auto time = fs::last_write_time(file, ec);
    if (ec) return {};
    return file.string() + "|" + std::to_string(size) + "|" +
           std::to_string(time.time_since_epoch().count());
}

bool IsHeld(const AppContext& ctx, const std::string& id) {
    return !ctx.browser.outbox.heldFor.empty() && EqualsNoCase(ctx.browser.outbox.heldFor, id);
}

std::string Names(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

// Record files an older Velmorinth wrote keep their dates as the local time plus five hours;
// they become seconds since 1970 UTC, once, before anything shows or sends them.
void ConvertOlderDates(AppContext& ctx, const std::string& id) {
    const auto upl = FindNoCase(ctx.folder.Out(), id + ".upl");
    if (!upl) return;
    const BoundedFile read = ReadFileUpTo(*upl, kMaxUplBytes);
    if (!read.bytes) return;
    const auto converted = UplWithUtcDates(
        *read.bytes, [&](long long local) { return ctx.clock.UtcFromLocal(local); });
    if (converted) WriteFileAtomically(*upl, *converted);
}

// A load of an earlier run that was cut short (the program was killed, the machine stopped)
// left part of a reply packet in `Out`. Packed, that part would replace the whole reply
// packet, so it is removed; the reply packet itself was never touched.
// Whether it changed `Out`.
bool UndoInterruptedLoad(AppContext& ctx, const OutListing& out) {
    if (FinishInterruptedClear(ctx, out)) return true;
    if (loadingNow) return false;
    const auto marker = out.Find(kLoadMarker);
    if (!marker) return false;
    std::string packet = ReadWholeFile(*marker).value_or("");
    packet = packet.substr(0, packet.find_first_of("\r\n"));
    ClearOutbox(ctx);
    ctx.prompts.Message("Loading the reply packet " + packet +
                            " into the outbox was cut short when Velmorinth last ran. What had "
                            "been unpacked was removed from the outbox; the reply packet is left "
                            "as it is, and its messages come back when its BBS is opened again.",
                        kTitle, Icon::Exclamation);
    return true;
}

bool IsRep(const fs::path& replyPacket) {
    return EqualsNoCase(replyPacket.extension().string(), ".rep");
}

// A REP read into the outbox's records and message files, written into `Out`.
ArchiveResult LoadRep(AppContext& ctx, const std::string& id, const fs::path& replyPacket) {
    const fs::path scratch = ctx.folder.TmpWork() / "rep";
    RemoveFolder(scratch);
    CreateFolder(scratch);
    ArchiveResult result = ExtractShowingProgress(ctx.browser, ctx.events, replyPacket, scratch);
    if (result.ok) {
        std::string why;
        const auto inf = FindNoCase(ctx.folder.Data(), id + ".inf");
        const auto facts = QwkFactsOf(ctx.folder, id).value_or(QwkDoorFacts{});
        const auto files =
            OutboxOfRep(facts, scratch, id, inf.value_or(fs::path()), ctx.codePage, ctx.clock, why);
        if (!files) {
            result.ok = false;
            result.error = why;
        }
        for (std::size_t i = 0; files && i < files->size() && result.ok; ++i) {
            const auto& [name, bytes] = (*files)[i];
            if (!WriteFileAtomically(ctx.folder.Out() / name, bytes)) {
                result.ok = false;
                result.folderFailed = true;
                result.error =
                    "the file " + (ctx.folder.Out() / name).string() + " cannot be written";
            }
        }
    }
    RemoveFolder(scratch);
    return result;
}

// Extracts a reply packet into the empty `Out` with the progress of every extraction. Only a
// whole reply packet is loaded: on any failure what was unpacked is removed again, the reply
// packet is left as it is and held (never written over), and the user is told.
bool LoadReplyPacket(AppContext& ctx, const std::string& id, const fs::path& replyPacket) {
    Browser& b = ctx.browser;
    const fs::path marker = ctx.folder.Out() / kLoadMarker;
    std::string why;
    if (!WriteFileAtomically(marker, replyPacket.string() + "\r\n")) {
        why = "the outbox folder " + ctx.folder.Out().string() + " cannot be written";
    } else {
        loadingNow = true;
        ArchiveResult result =
            IsRep(replyPacket)
                ? LoadRep(ctx, id, replyPacket)
                : ExtractShowingProgress(ctx.browser, ctx.events, replyPacket, ctx.folder.Out());
        loadingNow = false;
        ctx.events.ProcessPending();
        if (!result.ok && result.folderFailed)
            why = "it cannot be unpacked into the outbox: " + result.error;
        else if (!result.ok)
            why = "it cannot be read: " + result.error;
        else if (!result.skipped.empty())
            why = "it holds entries that cannot be unpacked (" + Names(result.skipped) + ")";
        else if (std::error_code ec; !fs::remove(marker, ec) || ec)
            why = "the outbox folder " + ctx.folder.Out().string() + " cannot be written";
    }
    b.progress = 0;
    b.statusText.clear();
    if (why.empty()) {
        if (IsHeld(ctx, id)) b.outbox.heldFor.clear();
        b.outbox.replyPacketKnown = StampOf(replyPacket);
        ConvertOlderDates(ctx, id);
        return true;
    }
    ClearOutbox(ctx);
    b.outbox.heldFor = id;
    ctx.prompts.Message("The reply packet " + replyPacket.string() + " cannot be loaded: " + why +
                            ". Nothing of it was loaded; it is left in the download folder as it "
                            "is, and nothing is written over it.",
                        kTitle, Icon::Exclamation);
    return false;
}

// The backup of a reply packet the user chose to replace: `Data/<id>.new`, the last one only.
bool KeepBackup(AppContext& ctx, const std::string& id, const fs::path& replyPacket) {
    const fs::path backup =
        ctx.folder.DataFile(BbsKeyOf(ctx, id) + (IsRep(replyPacket) ? ".rep" : ".new"));
    std::error_code ec;
    if (backup.empty()) return false;
    if (fs::equivalent(backup, replyPacket, ec)) return true;
    CreateFolder(ctx.folder.Data());
    return CopyFileAtomically(replyPacket, backup);
}

// `Data/<name>.<its date>.old`, numbered when a copy of the same name and date is there already.
fs::path OlderCopyName(const AppContext& ctx, const fs::path& packet) {
    std::error_code ec;
    const auto written = fs::last_write_time(packet, ec);
    std::string date = "undated";
    if (!ec) {
        const std::time_t t = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                std::chrono::file_clock::to_sys(written)));
        std::tm local{};
        char text[32];
        if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local))
            date = text;
    }
    const std::string stem = packet.filename().string() + "." + date;
    fs::path copy = ctx.folder.Data() / (stem + ".old");
    for (int n = 2; FindNoCase(ctx.folder.Data(), copy.filename().string()); ++n)
        copy = ctx.folder.Data() / (stem + "-" + std::to_string(n) + ".old");
    return copy;
}

// One BBS, one reply packet: when readers left several in the download folder (the same name in
// other letters), the newest is the BBS's reply packet and every older one moves into `Data`.
// Left there, an older one would come back as the reply packet once the newest is gone, and a
// later "Yes" would put it over the backup of the newer one. The user is told once where each
// one went; one that cannot be moved stays and is named too.
void SetAsideOlderReplyPackets(AppContext& ctx, const fs::path& folder, const std::string& id) {
    const std::vector<fs::path> packets = ReplyPacketsOf(folder, id);
    if (packets.size() < 2) return;
    CreateFolder(ctx.folder.Data());
    std::string moved, stayed;
    for (std::size_t i = 1; i < packets.size(); ++i) {
        const fs::path copy = OlderCopyName(ctx, packets[i]);
        std::error_code ec;
        if (CopyFileAtomically(packets[i], copy) &&
            (fs::remove(packets[i], ec) || !fs::exists(packets[i])))
            moved += "\n" + packets[i].string() + " -> " + copy.string();
        else {
            if (fs::exists(packets[i])) fs::remove(copy, ec);
            stayed += "\n" + packets[i].string();
        }
    }
    std::string text = "The download folder of the BBS " + id +
                       " held more than one reply "
                       "packet. The newest, " +
                       packets.front().string() + ", is its reply packet.";
    if (!moved.empty())
        text += " The older ones were moved into " + ctx.folder.Data().string() +
                ", so that none is lost:" + moved +
                "\nTo send one of them instead, copy it back into the download folder as " +
                packets.front().filename().string() + " (see the help page on the reply packet).";
    if (!stayed.empty())
        text += " These older ones cannot be moved into " + ctx.folder.Data().string() +
                " and stay where they are:" + stayed;
    ctx.prompts.Message(text, kTitle, Icon::Exclamation);
}

}  // namespace

void ClearOutbox(AppContext& ctx) {
    EmptyOutFolder(ctx);
    ctx.browser.outbox.owner.clear();
}

std::vector<fs::path> ReplyPacketsOf(const fs::path& folder, const std::string& bbsId) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    // A Blue Wave BBS's reply packet, or a QWK BBS's REP: a BBS is one or the other.
    std::vector<std::string> names = ListFiles(folder, bbsId + ".new");
    for (auto& name : ListFiles(folder, bbsId + ".rep")) names.push_back(std::move(name));
    for (const auto& name : names) {
        std::error_code ec;
        const fs::path file = folder / name;
        if (!fs::is_regular_file(file, ec)) continue;
        const auto time = fs::last_write_time(file, ec);
        if (!ec) found.emplace_back(time, file);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> packets;
    for (auto& entry : found) packets.push_back(std::move(entry.second));
    return packets;
}

std::vector<fs::path> ReplyPacketCopies(const ProgramFolder& folder, const std::string& bbsId) {
    std::vector<fs::path> copies;
    for (const char* pattern : {".new", ".new.*.old"})
        for (const auto& name : ListFiles(folder.Data(), bbsId + pattern))
            copies.push_back(folder.Data() / name);
    return copies;
}

fs::path FindReplyPacket(const fs::path& folder, const std::string& bbsId) {
    const std::vector<fs::path> packets = ReplyPacketsOf(folder, bbsId);
    return packets.empty() ? fs::path() : packets.front();
}

namespace {

// The BBS whose outbox `Out` holds, from what the browser knows or the files' names.
std::string OwnerOf(AppContext& ctx, const OutListing& out) {
    Browser& b = ctx.browser;
    if (!b.outbox.owner.empty()) return b.outbox.owner;
    for (const char* pattern : {"*.upl", "*.pdq", "*.olc"})
        for (const auto& name : out.names)
            if (MatchesPattern(name, pattern)) return b.outbox.owner = BbsIdOfFileName(name);
    return {};
}

}  // namespace

std::string OutboxOwner(AppContext& ctx) {
    OutListing out(ctx);
    if (UndoInterruptedLoad(ctx, out)) out = OutListing(ctx);
    return OwnerOf(ctx, out);
}

bool OutboxIsFree(AppContext& ctx, const std::string& bbsId) {
    const std::string owner = OutboxOwner(ctx);
    if (IsHeld(ctx, bbsId)) {
        ctx.prompts.Message("The reply packet of the BBS " + bbsId +
                                " could not be loaded into the outbox, so nothing can be written "
                                "for this BBS now: its waiting messages would be lost. Open the "
                                "BBS again to load it, or answer Yes to its question to start a "
                                "new reply packet (the old one is then kept in " +
                                ctx.folder.Data().string() + ").",
                            kTitle, Icon::Exclamation);
        return false;
    }
    if (owner.empty() || EqualsNoCase(owner, bbsId)) return true;
    if (OutboxFiles(ctx).empty()) {
        ctx.browser.outbox.owner = bbsId;
        return true;
    }
    ctx.prompts.Message("The outbox still holds the waiting messages of the BBS " + owner +
                            ", which could not be saved into its reply packet. Nothing can be "
                            "written for another BBS until they are: make the download folder "
                            "of " +
                            owner + " writable, then open a folder of this BBS again.",
                        kTitle, Icon::Exclamation);
    return false;
}

namespace {

// The scratch folder a REP is built in or unpacked into before it reaches its place.
fs::path RepScratch(const AppContext& ctx) {
    const fs::path scratch = ctx.folder.TmpWork() / "rep";
    RemoveFolder(scratch);
    CreateFolder(scratch);
    return scratch;
}

// The REP of a QWK BBS from the outbox files, written as WriteArchive writes a reply packet.
ArchiveResult WriteRep(AppContext& ctx, const QwkDoorFacts& facts, const std::string& id,
                       const fs::path& replyPacket, const std::vector<fs::path>& files) {
    const auto members =
        RepMembers(facts, id, files, ctx.folder.DataFile(id + ".inf"), ctx.codePage, ctx.clock);
    if (!members) {
        ArchiveResult failed;
        failed.error = "the record file " + id + ".upl cannot be read";
        return failed;
    }
    const fs::path scratch = RepScratch(ctx);
    std::vector<fs::path> written;
    for (const auto& [name, bytes] : *members) {
        if (!WriteFileAtomically(scratch / name, bytes)) {
            RemoveFolder(scratch);
            ArchiveResult failed;
            failed.error = "the file " + (scratch / name).string() + " cannot be written";
            return failed;
        }
        written.push_back(scratch / name);
    }
    ArchiveResult result = WriteArchive(replyPacket, written);
    RemoveFolder(scratch);
    return result;
}

}  // namespace

Outcome BuildReplyPacket(AppContext& ctx) {
    Browser& b = ctx.browser;
    // Nothing to pack, or nothing this run may pack: the outbox is as safe as it was.
    const Outcome nothingToDo{true, {}, {}};
    const std::string& marker = b.openPacketMarker;
    OutListing out(ctx);
    if (UndoInterruptedLoad(ctx, out)) out = OutListing(ctx);
    if (marker.find('.') == std::string::npos && b.outbox.owner.empty() && OutboxFiles(out).empty())
        return nothingToDo;
    // The area configuration belongs to the BBS shown; it is written into its outbox first.
    if (b.areaConfigChanged) {
        SaveAreaConfiguration(ctx);
        out = OutListing(ctx);
    }

    std::string id = OwnerOf(ctx, out);
    std::vector<fs::path> files = OutboxFiles(out);
    if (id.empty()) {
        // Out holds no outbox: it was packed and cleared, or nothing was ever loaded. Such an
        // empty folder says nothing about the reply packet on disk, which stays.
        if (files.empty()) return nothingToDo;
        id = BbsIdOfFileName(marker);
        if (id.empty() || marker == kNoPacketMarker) return nothingToDo;
        b.outbox.owner = id;
    }
    // A file another BBS left in this outbox would reach the wrong door.
    const bool onlyStrays =
        !files.empty() && std::all_of(files.begin(), files.end(),
                                      [&](const fs::path& f) { return OtherBbsFile(f, id); });
    std::erase_if(files, [&](const fs::path& file) { return OtherBbsFile(file, id); });
    // Nothing of this BBS's own is waiting, but the folder is not empty either: this is not
    // the user deleting the last message, so the reply packet on disk stays as it is.
    if (onlyStrays) return nothingToDo;
    if (IsHeld(ctx, id)) {
        // Its reply packet was never loaded: whatever Out holds is not the whole outbox.
        if (files.empty()) return nothingToDo;
        ctx.prompts.Message("The reply packet of the BBS " + id +
                                " could not be loaded, so it is not replaced by what the outbox "
                                "holds now; the outbox is kept as it is.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    std::string folder = ReadBbsFolder(ctx.folder, id);
    if (folder.empty()) {
        ctx.prompts.Message("The download folder of the BBS " + id +
                                " is not known, so its reply packet cannot be written. "
                                "The waiting messages stay in the outbox.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    // One BBS, one reply packet: the one on disk is replaced in whatever letters it has.
    fs::path replyPacket = FindReplyPacket(fs::path(folder), id);
    const bool existed = !replyPacket.empty();
    const auto qwk = QwkFactsOf(ctx.folder, id);
    // MultiMail, the reader a QWK user most likely has beside this one, finds its REP only in
    // lower case; doors take it in any.
    if (!existed)
        replyPacket = fs::path(folder) / (qwk ? LowerCaseAscii(BbsKeyOf(ctx, id)) + ".rep"
                                              : BbsKeyOf(ctx, id) + ".new");
    if (files.empty()) {
        // The user deleted the last waiting message: the BBS must not receive it any more. A
        // reply packet this run did not load or write (another reader's, or one the user
        // brought back from its backup) holds none of those messages and stays.
        if (!existed || StampOf(replyPacket) != b.outbox.replyPacketKnown) return nothingToDo;
        std::error_code ec;
        fs::remove(replyPacket, ec);
        if (ec && fs::exists(replyPacket)) {
            ctx.prompts.Message("The reply packet " + replyPacket.string() +
                                    " cannot be deleted: " + ec.message() + ".",
                                kTitle, Icon::Exclamation);
            return {};
        }
        return {true, replyPacket,
                "Reply packet removed, no message is waiting: " + replyPacket.string()};
    }
    // Message files without their records are not an outbox a door can read, and packed they
    // would replace every waiting message of the reply packet.
    const bool hasRecords = std::any_of(files.begin(), files.end(), [&](const fs::path& f) {
        return EqualsNoCase(f.filename().string(), id + ".upl");
    });
    const bool onlyAreaChanges = std::all_of(files.begin(), files.end(), [&](const fs::path& f) {
        return EqualsNoCase(f.filename().string(), id + ".pdq") ||
               EqualsNoCase(f.filename().string(), id + ".olc");
    });
    if (existed && !hasRecords && !onlyAreaChanges) {
        ctx.prompts.Message("The outbox holds message files but not their record file " + id +
                                ".upl, so it is not packed over the reply packet " +
                                replyPacket.string() + ", which is left as it is.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    // Records whose texts are gone while the reply packet holds them (a remnant of an outbox
    // emptied by hand or by another program) would replace the whole texts in the reply
    // packet: it is loaded again instead. Records that never had a text do not count.
    std::vector<std::string> missing =
        hasRecords && existed ? MissingTexts(out, id) : std::vector<std::string>{};
    if (!missing.empty()) {
        const std::vector<std::string> held = ArchiveEntryNames(replyPacket);
        std::erase_if(missing, [&](const std::string& name) {
            return std::none_of(held.begin(), held.end(),
                                [&](const std::string& h) { return EqualsNoCase(h, name); });
        });
    }
    if (!missing.empty()) {
        ClearOutbox(ctx);
        b.outbox.owner = id;
        if (!LoadReplyPacket(ctx, id, replyPacket)) return {};
        ctx.prompts.Message("The outbox lacked the texts of waiting messages (" + Names(missing) +
                                "), so it was not packed over the reply packet " +
                                replyPacket.string() +
                                ". The reply packet was loaded into the outbox again.",
                            kTitle, Icon::Exclamation);
        return nothingToDo;
    }
    ConvertOlderDates(ctx, id);
    ArchiveResult result =
        qwk ? WriteRep(ctx, *qwk, id, replyPacket, files) : WriteArchive(replyPacket, files);
    ctx.events.ProcessPending();
    if (!result.ok) {
        ctx.prompts.Message("The reply packet " + replyPacket.string() + " cannot be written (" +
                                result.error +
                                "). The waiting messages stay in the outbox and the earlier "
                                "reply packet is unchanged.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    b.outbox.replyPacketKnown = StampOf(replyPacket);
    return {true, replyPacket, "Reply packet written: " + replyPacket.string()};
}

bool PackAndClearOutbox(AppContext& ctx) {
    if (!BuildReplyPacket(ctx)) return false;
    ClearOutbox(ctx);
    return true;
}

void SwitchOutboxToBbs(AppContext& ctx, const std::string& newBbsId) {
    Browser& b = ctx.browser;
    NodeKind kind = SelectedKind(ctx);
    bool rootOrBbs = kind == NodeKind::Computer || kind == NodeKind::Bbs;
    if (b.openPacketMarker == kNoPacketMarker && OutboxOwner(ctx).empty()) return;

    if (!rootOrBbs) {
        std::string current = OutboxOwner(ctx);
        if (current.empty()) current = BbsIdOfFileName(b.openPacketMarker);
        if (EqualsNoCase(newBbsId, current)) return;
        // The user turned to another BBS: its outbox replaces the one being left, which must
        // first be safe in its own reply packet.
        if (PackAndClearOutbox(ctx)) {
            CreateFolder(ctx.folder.Out());
            std::string folder = ReadBbsFolder(ctx.folder, newBbsId);
            b.outbox.owner = newBbsId;
            if (!folder.empty()) SetAsideOlderReplyPackets(ctx, folder, newBbsId);
            const fs::path packet = folder.empty() ? fs::path() : FindReplyPacket(folder, newBbsId);
            if (!packet.empty())
                LoadReplyPacket(ctx, newBbsId, packet);
            else if (IsHeld(ctx, newBbsId))
                b.outbox.heldFor.clear();  // the reply packet that failed is gone
        }
        b.openPacketMarker = newBbsId + ".mik";
        return;
    }
    if (!OutboxFiles(ctx).empty() || !b.outbox.owner.empty()) PackAndClearOutbox(ctx);
}

void OfferReplyPacket(AppContext& ctx, const std::string& bbsId) {
    Browser& b = ctx.browser;
    CreateFolder(ctx.folder.Out());
    if (!OutboxFiles(ctx).empty()) {
        // Out still holds waiting messages that could not be packed (they were reported then),
        // or messages left by an earlier run. They are newer than any reply packet on disk.
        if (EqualsNoCase(OutboxOwner(ctx), bbsId)) {
            ConvertOlderDates(ctx, bbsId);
            return;
        }
        if (!PackAndClearOutbox(ctx)) return;
    }
    b.outbox.owner = bbsId;
    std::string folder = ReadBbsFolder(ctx.folder, bbsId);
    if (!folder.empty()) SetAsideOlderReplyPackets(ctx, folder, bbsId);
    const fs::path packet = folder.empty() ? fs::path() : FindReplyPacket(folder, bbsId);
    if (packet.empty()) {
        if (IsHeld(ctx, bbsId)) b.outbox.heldFor.clear();
        return;
    }
    Answer a =
        ctx.prompts.AskYesNo("Reply Packet found. Do you want delete it and create a new one?",
                             kTitle, Icon::Question, true);
    if (a == Answer::Yes) {
        // A "Yes" given by habit must not cost every waiting message: the reply packet goes
        // to Data, where the next "Yes" replaces it.
        if (KeepBackup(ctx, bbsId, packet)) {
            std::error_code ec;
            if (fs::remove(packet, ec) || !fs::exists(packet)) {
                if (IsHeld(ctx, bbsId)) b.outbox.heldFor.clear();
                return;
            }
            ctx.prompts.Message("The reply packet " + packet.string() + " cannot be deleted (" +
                                    ec.message() + "); its messages are loaded into the outbox.",
                                kTitle, Icon::Exclamation);
        } else {
            ctx.prompts.Message("The reply packet " + packet.string() +
                                    " cannot be kept as a backup in " + ctx.folder.Data().string() +
                                    ", so it is not deleted; its messages are loaded into the "
                                    "outbox.",
                                kTitle, Icon::Exclamation);
        }
    }
    LoadReplyPacket(ctx, bbsId, packet);
}

}  // namespace vm
