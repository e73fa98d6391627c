#include "navigation/packets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "formats/blue_wave.h"
#include "model/repaint_pacer.h"
#include "navigation/listings.h"
#include "reading/message_status.h"
#include "reading/unpacked_packet.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/qwk_work.h"
#include "store/store.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;

// A packet's file in the download folder named by the descriptor; empty when the descriptor
// names no folder or the name would leave it.
fs::path PacketPath(const std::string& folder, const std::string& packetFile) {
    if (folder.empty() || !IsPlainName(packetFile)) return {};
    return ResolveNoCase(fs::path(folder), packetFile);
}

bool EndsWithNoCase(const std::string& name, std::string_view tail) {
    return name.size() >= tail.size() &&
           EqualsNoCase(std::string_view(name).substr(name.size() - tail.size()), tail);
}

// The BBS's own markers and its reply packet lie beside its packets but are none.
bool IsPacketListed(const std::string& name) {
    return !EndsWithNoCase(name, "mik") && !EndsWithNoCase(name, "new") &&
           !EndsWithNoCase(name, ".rep");
}

struct PacketEntry {
    std::string name;
    fs::path path;
    long long age = 0;  // whole seconds since its modification
    long long modified = 0;
};

// Youngest first, by the exchange sort the listing has always used: entries of the same age
// keep the order it leaves them in. Quadratic, but it sees only one BBS's packet files.
void SortByAge(std::vector<PacketEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i; j < entries.size(); ++j)
            if (entries[i].age > entries[j].age) std::swap(entries[i], entries[j]);
}

}  // namespace

bool HoldsBlueWavePacket(const fs::path& folder, const std::vector<DeferredEntry>& coming) {
    for (const char* pattern : {"*.inf", "*.mix", "*.fti", "*.dat"}) {
        const bool comes = std::any_of(coming.begin(), coming.end(), [&](const DeferredEntry& e) {
            return MatchesPattern(e.name, pattern);
        });
        if (!comes && ListFiles(folder, pattern).empty()) return false;
    }
    return true;
}

namespace {

// A packet's headers and texts above this size are unpacked behind the window, the headers
// first: its area list shows as soon as the small files are there.
constexpr std::uint64_t kUnpackBehindAbove = std::uint64_t{1} << 20;

LaterEntries BehindTheWindow(const std::string& bbsId) {
    return [bbsId](const std::string& name, std::uint64_t size) {
        // A QWK packet's texts are read into the headers and texts right after unpacking,
        // even where its BBS is named MESSAGES.
        return size > kUnpackBehindAbove && !EqualsNoCase(name, "MESSAGES.DAT") &&
               (EqualsNoCase(name, bbsId + ".fti") || EqualsNoCase(name, bbsId + ".dat"));
    };
}

}  // namespace

ArchiveResult ExtractShowingProgress(Browser& browser, Events& events, const fs::path& archive,
                                     const fs::path& folder, const LaterEntries& later) {
    Browser& b = browser;
    RepaintPacer pacer(events);
    std::string shownName;
    ArchiveResult result = ExtractAll(
        archive, folder,
        [&](int percent, const std::string& name) {
            if (name != shownName || b.statusText.empty()) {
                shownName = name;
                b.statusText = "Decompressing " + name;
            }
            pacer.Step(b.SetProgressTenth(percent / 10));
        },
        {}, later);
    pacer.Pump();
    return result;
}

void ReportInvalidPacket(Prompts& prompts) {
    prompts.Message("Invalid Blue Wave mail packet", kTitle, Icon::None);
}

void ListBbses(Browser& browser, ProgramFolder& folder) {
    Browser& b = browser;
    b.list.kind = ListingKind::Bbses;
    b.contentsCaption = "Bbs listing";
    ResetTree(browser.tree);
    b.list.Clear();
    b.list.SetColumns({{"BBS Name", 1.0 / 2}, {"Address", 1.0 / 4}, {"Packet Name", 1.0 / 4}});

    for (const auto& file : ListFiles(folder.Data(), "*.dir")) {
        const std::string id = BbsIdOfFileName(file);
        // A descriptor named ".dir" names no BBS (adding one never writes it): a node with an
        // empty key would stand for the root's parent, and opening it would clear the tree.
        if (!IsPlainName(id)) continue;
        auto bytes = ReadFileRange(folder.DataFile(id + ".inf"), 0, kInfHeaderSize);
        Row row;
        row.kind = RowKind::Bbs;
        row.largeIcon = 2;
        row.key = id;
        if (bytes) {
            const InfHeader h = ParseInfHeader(*bytes);
            row.text = BbsDisplayName(h.bbsName);
            row.sub.push_back(std::to_string(h.zone) + ":" + std::to_string(h.net) + "/" +
                              std::to_string(h.node));
        } else {
            row.sub.emplace_back();
        }
        // A BBS without a readable name is still shown and can still be opened by its row.
        if (row.text.empty()) row.text = id;
        row.sub.push_back(id);
        b.tree.Add(kRootKey, id, row.text, NodeKind::Bbs);
        b.list.AddRow(std::move(row));
    }
    b.tree.Expand(kRootKey);
}

std::string PacketFilesStamp(const ProgramFolder& program, const std::string& bbsId) {
    const std::string folder = ReadBbsFolder(program, bbsId);
    std::string stamp = folder + "\n";
    if (folder.empty()) return stamp;
    for (const auto& name : ListFiles(fs::path(folder), bbsId + ".*")) {
        if (name.find('.', bbsId.size() + 1) != std::string::npos || !IsPacketListed(name))
            continue;
        std::error_code ec;
        const fs::path file = fs::path(folder) / name;
        const auto size = fs::file_size(file, ec);
        const auto time = fs::last_write_time(file, ec);
        stamp += name + "|" + std::to_string(ec ? 0 : size) + "|" +
                 std::to_string(ec ? 0 : time.time_since_epoch().count()) + "\n";
    }
    return stamp;
}

void ListPackets(AppContext& ctx, const std::string& bbsId) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::Packets;
    b.contentsCaption = "Packet listing";
    const std::string folder = ReadBbsFolder(ctx.folder, bbsId);
    b.openPacketMarker = bbsId + ".mik";

    std::error_code ec;
    const bool folderFound = !folder.empty() && fs::is_directory(fs::path(folder), ec);
    std::vector<PacketEntry> entries;
    if (folderFound) {
        const long long now = ctx.clock.NowLocalSeconds();
        // A run killed while it rewrote a packet left its temporaries beside it.
        RemoveStaleTemporaries(fs::path(folder), bbsId + ".");
        for (auto& name : ListFiles(fs::path(folder), bbsId + ".*")) {
            // Only "<id>.<ext>" names a packet; a further "." is some other file.
            if (name.find('.', bbsId.size() + 1) != std::string::npos) continue;
            PacketEntry e;
            e.path = fs::path(folder) / name;
            e.modified = ModificationLocalSeconds(e.path).value_or(0);
            e.age = now - e.modified;
            e.name = std::move(name);
            entries.push_back(std::move(e));
        }
    }
    b.list.Clear();
    b.tree.RemoveChildren(bbsId);
    b.list.SetColumns({{"Name", 1.0 / 4},
                       {"Date/Time", 1.0 / 5},
                       {"Size", 1.0 / 6},
                       {"Total", 1.0 / 15},
                       {"Pers", 1.0 / 15},
                       {"", 0}});

    SortByAge(entries);

    b.statusText = "Scanning download directory...";
    b.SetProgressTenth(0);
    ctx.events.ProcessPending();
    if (!folderFound) {
        ctx.prompts.Message(folder.empty()
                                ? "The download folder of the BBS " + bbsId + " is not known."
                                : "The download folder " + folder + " of this BBS cannot be found.",
                            kTitle, Icon::Exclamation);
    }

    b.listedPackets = PacketFilesStamp(ctx.folder, bbsId);
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PacketEntry& e = entries[i];
        if (!IsPacketListed(e.name)) continue;
        Row row;
        row.key = e.name;
        row.text = e.name;
        row.kind = RowKind::Packet;
        row.largeIcon = 3;
        row.sub.push_back(ctx.clock.ShortDateTime(e.modified));
        const std::uintmax_t size = fs::file_size(e.path, ec);
        row.sub.push_back(ctx.clock.GroupedNumber(ec ? 0 : size) + " Bytes");
        if (auto counts = ReadHistory(ctx.folder, bbsId, e.path)) {
            row.sub.push_back(std::to_string(counts->total));
            row.sub.push_back(std::to_string(counts->personal));
        } else {
            row.sub.push_back("?");
            row.sub.push_back("??");
        }
        b.list.AddRow(std::move(row));
        b.tree.Add(bbsId, e.name, e.name, NodeKind::Packet);
        if (b.SetProgressTenth(static_cast<int>(i * 10 / n))) ctx.events.ProcessPending();
    }

    b.SetProgressTenth(10);
    b.tree.Expand(bbsId);
    b.tree.Add(bbsId, OutboxNodeKey(bbsId), "OutBox", NodeKind::Outbox);
    b.tree.Add(bbsId, AddressBookNodeKey(bbsId), "Address Book", NodeKind::AddressBook);
    b.tree.Add(bbsId, AreaConfigNodeKey(bbsId), "Area Configuration", NodeKind::AreaConfig);

    b.tree.Expand(b.tree.selectedKey);
}

namespace {

// A QWK packet's records made beside the window, which repaints meanwhile: a packet of
// 100,000 messages takes longer to read than a window may stand still.
void ReadQwkShowingProgress(AppContext& ctx, const fs::path& work, const std::string& bbsId) {
    Browser& b = ctx.browser;
    b.statusText = "Reading MESSAGES.DAT";
    std::atomic<int> percent{0};
    std::atomic<bool> done{false};
    const char* const page = ctx.codePage;
    std::thread reader([&] {
        ReadQwkPacketInto(work, bbsId, page, [&](int p) { percent = p; });
        done = true;
    });
    while (!done) {
        b.SetProgressTenth(percent / 10);
        ctx.events.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    b.SetProgressTenth(10);
    b.statusText.clear();
}

}  // namespace

bool UnpackPacket(AppContext& ctx, const std::string& bbsId, const std::string& packetFile,
                  bool validate) {
    Browser& b = ctx.browser;
    const fs::path archive = PacketPath(ReadBbsFolder(ctx.folder, bbsId), packetFile);
    // The Monday packet comes back every Monday under the same name: a file replaced since it
    // was unpacked is another packet, unpacked afresh.
    if (b.openPacketMarker == packetFile && !PacketFileReplaced(ctx, packetFile, archive))
        return true;

    const fs::path work = ctx.folder.Work();
    // Work is emptied: what the packet before still wrote into it stops first.
    b.Unpacking().Stop();
    CreateFolder(work);
    KeepMarksLeftInWork(ctx);
    EmptyFolder(work);
    ArchiveResult result;
    if (!archive.empty())
        result =
            ExtractShowingProgress(ctx.browser, ctx.events, archive, work, BehindTheWindow(bbsId));
    // The headers before the texts: a listing waits for the headers alone.
    std::stable_partition(
        result.deferred.begin(), result.deferred.end(),
        [&](const DeferredEntry& e) { return EqualsNoCase(e.name, bbsId + ".fti"); });
    b.SetProgressTenth(10);
    b.statusText.clear();
    b.openPacketMarker = packetFile;
    // A QWK packet is read into the records every listing reads.
    if (!result.folderFailed && HoldsQwkPacket(work)) ReadQwkShowingProgress(ctx, work, bbsId);

    // A full disk is no fault of the packet: saying it is invalid would send the user after
    // the wrong cause.
    if (result.folderFailed) {
        ctx.prompts.Message("The packet " + packetFile + " cannot be unpacked into " +
                                work.string() + " (" + result.error + ").",
                            kTitle, Icon::Exclamation);
        RemoveFolder(work);
        b.openPacketMarker = bbsId + ".mik";
        return false;
    }
    if (validate && !HoldsBlueWavePacket(work, result.deferred)) {
        ReportInvalidPacket(ctx.prompts);
        RemoveFolder(work);
        // Work is gone, so the marker must not claim the packet: opening it again unpacks it
        // again instead of listing an empty folder.
        b.openPacketMarker = bbsId + ".mik";
        return false;
    }
    b.Unpacking().Start(archive, work, std::move(result.deferred));
    if (!archive.empty()) {
        NoteUnpackedPacket(ctx, bbsId, packetFile, archive);
        // Marks the archive could not take when the packet was last left come back from Data.
        RestoreKeptMarks(ctx, packetFile, archive);
    }
    return true;
}

void OpenPacket(AppContext& ctx, const std::string& packetFile) {
    Browser& b = ctx.browser;
    const TreeNode* node = b.tree.Find(packetFile);
    if (!node) return;
    const std::string bbsId = node->parentKey;
    const std::string folder = ReadBbsFolder(ctx.folder, bbsId);

    if (!UnpackPacket(ctx, bbsId, packetFile, true)) return;
    RefreshInfCopy(ctx.folder, bbsId);

    const PacketSums sums = ListPacketAreas(ctx, packetFile);

    const fs::path packet = PacketPath(folder, packetFile);
    if (!packet.empty()) WriteHistory(ctx.folder, bbsId, packet, sums.total, sums.personal);

    if (!b.list.Empty() && b.list.KindAt(0) == RowKind::Personal)
        b.list.SetCell(0, 3, std::to_string(sums.personal));
}

}  // namespace vm
