#include "replies/area_config.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/olc.h"
#include "formats/pdq.h"
#include "model/bounded_reads.h"
#include "replies/reply_packet.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

std::optional<unsigned> ReadUserFlags(const fs::path& infFile) {
    const auto bytes = ReadFileRange(infFile, 0, kInfHeaderSize);
    if (!bytes || bytes->size() < kInfHeaderSize) return std::nullopt;
    return ParseInfHeader(*bytes).userFlags;
}

bool IsAreaConfigKind(RowKind kind) {
    return kind == RowKind::SubscribedArea || kind == RowKind::UnsubscribedArea;
}

// The echo tag a subscription row stands for: its key after "area:".
std::string RowEchoTag(const Row& row) {
    const auto colon = row.key.find(':');
    return TrimBlanks(colon == std::string::npos ? std::string_view{}
                                                 : std::string_view(row.key).substr(colon + 1));
}

}  // namespace

void ListAreaConfiguration(AppContext& ctx, const std::string& nodeKey) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::AreaConfig;
    std::string bbsId = NodeKey::Parse(nodeKey).bbsId;
    if (const TreeNode* node = b.tree.Find(nodeKey))
        if (const TreeNode* parent = b.tree.Parent(*node)) bbsId = parent->key;

    ctx.events.SetBusy(true);
    b.contentsCaption = "Areas available for '" + bbsId + "'";
    b.statusText = "Searching for available areas...";
    ctx.events.ProcessPending();
    b.list.SetColumns({{"Num", 1 / 8.0}, {"Name", 1 / 2.0}});
    b.list.Clear();

    const auto areas = ReadBoundedInfAreas(ctx, ctx.folder.DataFile(bbsId + ".inf"));
    b.list.Reserve(areas.size());
    // The pending choice is this BBS's own file; a stray configuration file of another name
    // in Out says nothing about this BBS and must not unsubscribe every area.
    const fs::path pdqFile = ctx.folder.OutFile(bbsId + ".pdq");
    const auto pdq = pdqFile.empty() ? std::nullopt : ReadBoundedFile(ctx, pdqFile, kMaxPdqBytes);
    // A tag anywhere in the file subscribes its area: a pending file written against an older
    // INF copy (an area the BBS dropped, or areas in another order) must not unsubscribe
    // every area after the one it no longer matches, which the next save would then drop.
    // Echo tags name areas without regard to case, as tossers compare them: a reader that
    // wrote "fido_chat" chose the area FIDO_CHAT.
    auto tagKey = [](std::string_view tag) {
        std::string key = TrimBlanks(FieldText(tag));
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return key;
    };
    // Another reader's text configuration (for a packet of version 3) is what the door reads
    // first: when one was loaded, it is the pending choice.
    const auto olcFile = FindNoCase(ctx.folder.Out(), bbsId + ".olc");
    const auto olc = olcFile ? ReadBoundedFile(ctx, *olcFile, kMaxPdqBytes) : std::nullopt;
    std::unordered_set<std::string> chosen;
    if (olc)
        for (const OlcArea& area : ParseOlcFile(*olc).areas) chosen.insert(tagKey(area.echoTag));
    else if (pdq)
        for (const auto& record : ReadPdqRecords(*pdq)) chosen.insert(tagKey(record));
    const bool pending = olc || pdq;

    const long last = static_cast<long>(areas.size()) - 1;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const InfAreaRecord& area = areas[i];
        // Compared as the save writes them: without blanks around the tag.
        const bool subscribed =
            pending ? chosen.count(tagKey(area.echoTag)) > 0 : (area.flags & 1u) != 0;
        b.list.AddRow({"area:" + FieldText(area.echoTag),
                       FieldText(area.areaNumber),
                       {FieldText(area.title)},
                       subscribed ? RowKind::SubscribedArea : RowKind::UnsubscribedArea,
                       4});
        if (last > 0 && b.SetProgressTenth(static_cast<int>(10 * static_cast<long>(i) / last)))
            ctx.events.ProcessPending();
    }
    ctx.events.SetBusy(false);
    b.areaConfigChanged = false;
}

void ToggleAreaSubscription(Browser& browser) {
    ContentsList& list = browser.list;
    const std::optional<Row> row = std::as_const(list).Selected();
    if (!row || !IsAreaConfigKind(row->kind)) return;
    list.SetKind(static_cast<std::size_t>(list.selected), row->kind == RowKind::SubscribedArea
                                                              ? RowKind::UnsubscribedArea
                                                              : RowKind::SubscribedArea);
    browser.areaConfigChanged = true;
}

void DiscardAreaConfiguration(Browser& browser, ProgramFolder& folder) {
    browser.areaConfigChanged = false;
    DeleteMatching(folder.Out(), "*.pdq");
    DeleteMatching(folder.Out(), "*.olc");
}

void SaveAreaConfiguration(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (!b.areaConfigChanged) return;
    // Only the area configuration listing can say which areas are wanted; written from any
    // other list, the file would unsubscribe every area. Without a BBS (the marker still
    // "CurPacket") there is no file to name.
    bool anyConfigRow = false;
    for (std::size_t i = 0; i < b.list.Size() && !anyConfigRow; ++i)
        anyConfigRow = IsAreaConfigKind(b.list.KindAt(i));
    if (!anyConfigRow || b.openPacketMarker.find('.') == std::string::npos) {
        b.areaConfigChanged = false;
        return;
    }
    const std::string id = b.CurrentBbsId();
    // An outbox still holding another BBS's unsaved messages cannot take this BBS's file;
    // the user is told why.
    if (!OutboxIsFree(ctx, id)) {
        b.areaConfigChanged = false;
        return;
    }
    b.statusText = "Saving area configuration...";
    ctx.events.ProcessPending();

    // The packet's header when one is unpacked, else the INF copy of the same BBS: both carry
    // the user's flags, and losing them would reset the user's options at the BBS.
    auto flags = ReadUserFlags(ctx.folder.WorkFile(id + ".inf"));
    if (!flags) flags = ReadUserFlags(ctx.folder.DataFile(id + ".inf"));

    // The records go in the order of the area records whatever order the user sorted the
    // rows into, the order a BBS expects them in.
    std::unordered_map<std::string, int> wanted;
    std::vector<std::string> rowOrder;
    for (const Row& row : b.list.Rows()) {
        if (row.kind != RowKind::SubscribedArea) continue;
        const std::string tag = RowEchoTag(row);
        if (wanted[tag]++ == 0) rowOrder.push_back(tag);
    }
    std::vector<std::string> tags;
    for (const InfAreaRecord& area : ReadBoundedInfAreas(ctx, ctx.folder.DataFile(id + ".inf"))) {
        auto it = wanted.find(TrimBlanks(FieldText(area.echoTag)));
        if (it == wanted.end() || it->second == 0) continue;
        --it->second;
        tags.push_back(it->first);
    }
    for (const std::string& tag : rowOrder)  // rows the INF copy no longer holds, kept last
        for (int& left = wanted[tag]; left > 0; --left) tags.push_back(tag);

    // One offline configuration travels, the user's latest: into the text form when another
    // reader's was loaded (each area keeps what it asked to be sent), else the binary one.
    if (const auto olcFile = FindNoCase(ctx.folder.Out(), id + ".olc")) {
        const OlcFile was = ParseOlcFile(ReadBoundedFile(ctx, *olcFile, kMaxPdqBytes).value_or(""));
        OlcFile now;
        now.globalLines = was.globalLines;
        for (const std::string& tag : tags) {
            OlcArea area{tag, "ALL"};
            for (const OlcArea& old : was.areas)
                if (EqualsNoCase(old.echoTag, tag)) area.scan = old.scan;
            now.areas.push_back(std::move(area));
        }
        WriteFileAtomically(*olcFile, SerializeOlcFile(now));
    } else if (const fs::path out = ctx.folder.OutFile(id + ".pdq"); !out.empty()) {
        CreateFolder(ctx.folder.Out());
        WriteFileAtomically(out, SerializePdqFile(PdqFlags(flags), tags));
    }
    b.areaConfigChanged = false;
    b.statusText.clear();
    ctx.events.ProcessPending();
}

}  // namespace vm
