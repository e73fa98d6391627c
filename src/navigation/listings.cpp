#include "navigation/listings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/message_date.h"
#include "formats/qwk_convert.h"
#include "formats/reply_records.h"
#include "formats/rtf_text.h"
#include "formats/status_file.h"
#include "model/bounded_reads.h"
#include "model/keys.h"
#include "model/repaint_pacer.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "reading/unpacked_packet.h"
#include "reading/viewer.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

// The Date column, last in every message listing.
constexpr double kDateFraction = 1 / 6.5;

// Key prefixes only have to be unique within the list and free of separators; a running
// number is both.
std::string NextRowPrefix() {
    static std::uint64_t counter = 0;
    return std::to_string(++counter);
}

// Records of `size` bytes from a file image, starting at `offset`; a trailing partial record
// is the end of the file.
template <typename Record, Record (*parse)(std::string_view)>
std::vector<Record> ParseRecords(std::string_view bytes, std::size_t offset, std::size_t size) {
    std::vector<Record> records;
    if (bytes.size() <= offset) return records;
    bytes.remove_prefix(offset);
    records.reserve(bytes.size() / size);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        records.push_back(parse(bytes.substr(at, size)));
    return records;
}

std::vector<MixRecord> ReadIndex(const AppContext& ctx, const fs::path& mixFile) {
    const auto bytes = ReadBoundedFile(ctx, mixFile, kMaxMixBytes).value_or("");
    return ParseRecords<MixRecord, ParseMixRecord>(bytes, 0, kMixRecordSize);
}

// How many headers a listing may read in all: the records the FTI file holds. Each message
// has one header, so a door's index never claims more; a hostile index whose entries point at
// the same block again and again would otherwise list it without end.
std::uint64_t HeaderBudget(const fs::path& ftiFile) {
    std::error_code ec;
    const auto size = fs::file_size(ftiFile, ec);
    return ec ? 0 : size / kFtiRecordSize;
}

// The FTI records of one index entry, in one read of its block, taken from the budget: whole
// records only.
std::string ReadAreaHeaders(const fs::path& ftiFile, const MixRecord& entry,
                            std::uint64_t& budget) {
    const std::uint64_t count = std::min<std::uint64_t>(entry.total, budget);
    if (count == 0 || entry.ftiOffset < 0) return {};
    auto block = ReadFileRange(ftiFile, static_cast<std::uint64_t>(entry.ftiOffset),
                               static_cast<std::size_t>(count) * kFtiRecordSize);
    if (!block) return {};
    block->resize(block->size() - block->size() % kFtiRecordSize);
    budget -= block->size() / kFtiRecordSize;
    return std::move(*block);
}

// How many of one index entry's FTI records a listing takes from the budget without reading
// them: the whole records inside a file of `ftiBytes`, as ReadAreaHeaders would read.
std::uint64_t TakeAreaHeaders(std::uint64_t ftiBytes, const MixRecord& entry,
                              std::uint64_t& budget) {
    if (entry.ftiOffset < 0 || static_cast<std::uint64_t>(entry.ftiOffset) >= ftiBytes) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(
        {entry.total, budget,
         (ftiBytes - static_cast<std::uint64_t>(entry.ftiOffset)) / kFtiRecordSize});
    budget -= count;
    return count;
}

// What a listing takes of an FTI record, read in place from the block: the text fields up to
// their first NUL, as views into it, so a row copies each text once, into its own cell.
using HeaderView = FtiView;

// The headers of a block one after the other.
template <typename Visit>
void ForEachHeader(std::string_view block, Visit visit) {
    for (std::size_t at = 0; at + kFtiRecordSize <= block.size(); at += kFtiRecordSize)
        visit(ViewFtiRecord(block.substr(at, kFtiRecordSize)));
}

// The marks of every area of a status file, read once for a whole listing: the first line of
// an area counts, as FindAreaMarks takes it.
class AreaMarks {
  public:
    explicit AreaMarks(const std::string& statusFileBytes) {
        for (const auto& line : SplitStatusLines(statusFileBytes))
            if (const auto area = StatusLineArea(line))
                marks_.try_emplace(*area, line.substr(line.find('=') + 1));
    }
    // The area's marks where the reader keeps them: a listing of many hits in one area reads
    // them per row, and a copy each time would cost the whole line per row.
    const std::optional<std::string>& Of(long area) const {
        static const std::optional<std::string> none;
        const auto it = marks_.find(area);
        return it == marks_.end() ? none : it->second;
    }

  private:
    std::unordered_map<long, std::optional<std::string>> marks_;
};

// The header fields of a QWK packet's messages that their FTI records cut, as the packet was
// read into Work: none for a Blue Wave packet. The file is ours and made with the records; one
// past the limit (no packet needs it) is not read.
LongHeaders ReadLongHeaders(const AppContext& ctx, const std::string& bbsId) {
    const BoundedFile read = ReadFileUpTo(ctx.folder.WorkFile(bbsId + ".lng"), kMaxTextFileBytes);
    return read.bytes ? ParseLongHeaders(*read.bytes) : LongHeaders{};
}

// Equal when case is ignored in the packet's code page.
bool EqualsFolded(std::string_view a, std::string_view b,
                  const std::array<unsigned char, 256>& fold) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

// The user's names as the 36-byte "to" field holds them. An empty alias is no name at all:
// it must not make every message with an empty addressee personal.
std::vector<std::string> PersonalNames(const InfHeader& header) {
    std::vector<std::string> names;
    for (const std::string* field : {&header.loginName, &header.aliasName}) {
        std::string name = FieldText(std::string_view(*field).substr(0, 36));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The packet file and BBS id of a node below a packet node ("<pkt>:..."), from the tree and,
// for a node the tree no longer holds, from the key itself.
struct PacketOfNode {
    std::string packetFile;
    std::string bbsId;
};

PacketOfNode PacketOf(const AppContext& ctx, const std::string& nodeKey) {
    PacketOfNode p;
    const NodeKey key = NodeKey::Parse(nodeKey);
    p.packetFile = key.packetFile;
    p.bbsId = key.bbsId;
    if (const TreeNode* node = ctx.browser.tree.Find(nodeKey)) {
        const TreeNode* packet = ctx.browser.tree.Parent(*node);
        // A kept result set stands under the packet's Search Results node.
        if (packet && packet->kind == NodeKind::SearchResults)
            packet = ctx.browser.tree.Parent(*packet);
        if (packet) {
            p.packetFile = packet->key;
            if (const TreeNode* bbs = ctx.browser.tree.Parent(*packet)) p.bbsId = bbs->key;
        }
    }
    return p;
}

// The columns of a listing over many areas, each row naming its area after the ID.
std::vector<Column> ManyAreasColumns() {
    return {{"ID", 1 / 15.0},
            {"Area", 1 / 15.0},
            {"From", 1 / 5.5},
            {"To", 1 / 5.5},
            {"Subj", 1 / 5.0, ColumnRole::Subject},
            {"Date", kDateFraction, ColumnRole::Date}};
}

// The default message order of the settings, given the columns of From, To and Subj (the
// Date column follows Subj).
void ApplyDefaultSort(AppContext& ctx, int fromColumn, int toColumn, int subjColumn) {
    // The user's own choice for the kind is applied after the listing instead.
    if (ctx.browser.sortsByListing.count(ctx.browser.list.kind) > 0) return;
    int column = 0;
    switch (ctx.settings.SortingColumn) {
        case 1:
            column = fromColumn;
            break;
        case 2:
            column = subjColumn;
            break;
        case 3:
            column = toColumn;
            break;
        case 4:
            column = subjColumn + 1;
            break;
        default:
            return;
    }
    ctx.browser.list.sortColumn = column;
    ctx.browser.statusText = "Sorting Messages..";
    ctx.events.ProcessPending();
    ctx.browser.list.SortOnce();
}

void ShowProgress(AppContext& ctx, long done, long total) {
    if (total > 0 && ctx.browser.SetProgressTenth(static_cast<int>(10 * done / total)))
        ctx.events.ProcessPending();
}

}  // namespace

PacketSums ListPacketAreas(AppContext& ctx, const std::string& packetFile) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::Areas;
    std::string bbsId = BbsIdOfFileName(packetFile);
    if (const TreeNode* node = b.tree.Find(packetFile))
        if (const TreeNode* parent = b.tree.Parent(*node)) bbsId = parent->key;

    b.contentsCaption = "Area listing";
    b.list.Clear();
    b.list.SetColumns({{"ID ", 1 / 15.0},
                       {"Area Name", 1 / 1.8},
                       {"Total", 1 / 19.0},
                       {"Pers", 1 / 19.0},
                       {"Unread", 1 / 19.0}});

    // The fixed rows keep a cell for every column: the packet opening writes the Pers cell.
    const std::string personalKey = PersonalNodeKey(packetFile);
    b.tree.Add(packetFile, personalKey, "Personal Messages", NodeKind::Personal);
    b.list.AddRow({personalKey, "", {"Personal Messages", "", "", ""}, RowKind::Personal, 15});
    const std::string filesKey = NewFilesNodeKey(packetFile);
    b.tree.Add(packetFile, filesKey, "New Files", NodeKind::NewFiles);
    b.list.AddRow({filesKey, "", {"New Files", "", "", ""}, RowKind::NewFiles, 16});
    // The welcome screens and bulletins the door sent, where it sent any.
    if (!BulletinFiles(ctx, bbsId).empty())
        b.tree.Add(packetFile, BulletinsNodeKey(packetFile), "Bulletins", NodeKind::Bulletins);

    const auto areas = ReadBoundedInfAreas(ctx, ctx.folder.WorkFile(bbsId + ".inf"));
    const auto index = ReadIndex(ctx, ctx.folder.WorkFile(bbsId + ".mix"));
    const AreaMarks status(ReadStatusFile(ctx));

    // Each area number with its place among the area records, sorted. A packet may declare
    // any number of areas in any order; a scan of the records per index entry would take time
    // that grows with the square of that number.
    std::vector<std::pair<long, std::size_t>> places;
    places.reserve(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i)
        places.emplace_back(AreaNumberValue(areas[i].areaNumber), i);
    std::sort(places.begin(), places.end());

    // An area's row counts what its listing can show: the headers of each index entry that
    // the FTI file holds, taken from the same budget the listing takes them from, and every
    // index entry of the area (a door splits an area of more than 65,535 messages).
    struct AreaRow {
        long value;
        std::string title;
        long total = 0;
        long personal = 0;
        std::uint64_t budget;
    };
    std::vector<AreaRow> shown;
    std::unordered_map<long, std::size_t> rowOf;
    // The headers may still be on their way into Work: the archive tells their size.
    const std::uint64_t ftiBytes = WorkFileSize(ctx, bbsId + ".fti");
    const std::uint64_t ftiRecords = ftiBytes / kFtiRecordSize;
    std::size_t cursor = 0;
    for (const MixRecord& entry : index) {
        const long value = AreaNumberValue(entry.areaNumber);
        auto [it, added] = rowOf.try_emplace(value, shown.size());
        if (added) {
            // The index follows the order of the area records, so the search goes on from the
            // last match; an index out of that order still finds its areas from the start.
            std::string title;
            const auto first = std::lower_bound(places.begin(), places.end(),
                                                std::pair<long, std::size_t>{value, 0});
            if (first != places.end() && first->first == value) {
                const auto next = std::lower_bound(first, places.end(),
                                                   std::pair<long, std::size_t>{value, cursor});
                cursor =
                    next != places.end() && next->first == value ? next->second : first->second;
                title = FieldText(areas[cursor].title);
            }
            shown.push_back({value, std::move(title), 0, 0, ftiRecords});
        }
        AreaRow& row = shown[it->second];
        std::uint64_t readable = 0;
        if (entry.ftiOffset >= 0 && static_cast<std::uint64_t>(entry.ftiOffset) < ftiBytes)
            readable = (ftiBytes - static_cast<std::uint64_t>(entry.ftiOffset)) / kFtiRecordSize;
        const auto count =
            static_cast<long>(std::min<std::uint64_t>({entry.total, row.budget, readable}));
        row.budget -= static_cast<std::uint64_t>(count);
        row.total += count;
        row.personal += std::min<long>(entry.personal, count);
    }

    PacketSums sums;
    for (const AreaRow& row : shown) {
        if (row.total <= 0) continue;
        const std::string number = std::to_string(row.value);
        const long unread = UnreadCount(status.Of(row.value), row.total);
        sums.total += row.total;
        sums.personal += row.personal;
        if (!b.list.AddRow({"AREA:" + number,
                            Picture(row.value, 3),
                            {row.title, std::to_string(row.total), std::to_string(row.personal),
                             std::to_string(unread)},
                            RowKind::Area,
                            4}))
            continue;
        b.tree.Add(packetFile, AreaNodeKey(packetFile, number), row.title, NodeKind::Area);
    }
    return sums;
}

void ListPersonalMessages(AppContext& ctx, const std::string& nodeKey) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::Personal;
    const PacketOfNode p = PacketOf(ctx, nodeKey);
    ctx.events.SetBusy(true);
    UnpackPacket(ctx, p.bbsId, p.packetFile, false);
    AwaitWorkFile(ctx, p.bbsId + ".fti");
    const auto headerBytes =
        ReadFileRange(ctx.folder.DataFile(p.bbsId + ".inf"), 0, kInfHeaderSize);
    const InfHeader header = ParseInfHeader(headerBytes.value_or(""));
    const auto names = PersonalNames(header);
    const auto fold = CaseFolding(ctx.codePage);

    const TreeNode* node = b.tree.Find(nodeKey);
    b.contentsCaption =
        "Message listing for '" + (node ? node->text : std::string("Personal Messages")) + "'";
    b.list.Clear();
    b.list.SetColumns(ManyAreasColumns());

    const fs::path fti = ctx.folder.WorkFile(p.bbsId + ".fti");
    std::uint64_t budget = HeaderBudget(fti);
    const AreaMarks status(ReadStatusFile(ctx));
    // A message's position counts on over every earlier index entry of its area, as the area's
    // own listing counts, so its key finds its mark.
    std::unordered_map<long, long> earlier;
    const auto index = ReadIndex(ctx, ctx.folder.WorkFile(p.bbsId + ".mix"));
    // The Area column shows the number as the index writes it.
    std::unordered_map<long, std::string> areaNames;
    for (const MixRecord& entry : index)
        areaNames.try_emplace(AreaNumberValue(entry.areaNumber), FieldText(entry.areaNumber));
    b.list.SetHeaders(
        std::make_shared<ListedHeaders>(fti, ReadLongHeaders(ctx, p.bbsId), std::move(areaNames)));
    // A packet of many areas reads many header blocks: the window repaints on the way.
    RepaintPacer pacer(ctx.events);
    for (std::size_t i = 0; i < index.size(); ++i) {
        const MixRecord& entry = index[i];
        pacer.Step(b.SetProgressTenth(static_cast<int>(10 * i / index.size())));
        const long value = AreaNumberValue(entry.areaNumber);
        long& before = earlier[value];
        long position = before;
        before += entry.total;
        if (entry.personal == 0) continue;
        b.statusText = "Searching personal messages...";
        const auto& marks = status.Of(value);
        std::uint64_t offset = static_cast<std::uint64_t>(entry.ftiOffset);
        ForEachHeader(ReadAreaHeaders(fti, entry, budget), [&](const HeaderView& m) {
            ++position;
            const std::uint64_t at = offset;
            offset += kFtiRecordSize;
            const bool personal = std::any_of(names.begin(), names.end(), [&](const auto& n) {
                return EqualsFolded(m.to, n, fold);
            });
            if (personal) b.list.AddMessageRow(at, value, position, MarkAt(marks, position));
        });
    }
    ctx.events.SetBusy(false);
    ApplyDefaultSort(ctx, 2, 3, 4);
}

int ListAreaMessages(AppContext& ctx, const std::string& nodeKey) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::AreaMessages;
    const PacketOfNode p = PacketOf(ctx, nodeKey);
    const std::string area = NodeKey::Parse(nodeKey).area;
    const long value = LeadingNumber(area);

    ctx.events.SetBusy(true);
    b.statusText = "Loading message headers...";
    ctx.events.ProcessPending();
    UnpackPacket(ctx, p.bbsId, p.packetFile, false);
    AwaitWorkFile(ctx, p.bbsId + ".fti");

    const TreeNode* node = b.tree.Find(nodeKey);
    b.contentsCaption = "Message listing for '" + (node ? node->text : std::string()) + "'";
    b.list.Clear();
    b.list.SetColumns({{"ID ", 1 / 15.0},
                       {"From", 1 / 4.5},
                       {"To", 1 / 4.5},
                       {"Subj", 1 / 4.0, ColumnRole::Subject},
                       {"Date", kDateFraction, ColumnRole::Date}});

    const auto marks = FindAreaMarks(ReadStatusFile(ctx), value);
    const fs::path fti = ctx.folder.WorkFile(p.bbsId + ".fti");
    std::error_code ec;
    const std::uint64_t ftiBytes = fs::file_size(fti, ec);
    std::uint64_t budget = ec ? 0 : ftiBytes / kFtiRecordSize;
    int unread = 0;
    long before = 0;  // messages of earlier index entries of the same area
    b.list.SetHeaders(
        std::make_shared<ListedHeaders>(fti, ReadLongHeaders(ctx, p.bbsId), std::nullopt));
    for (const MixRecord& entry : ReadIndex(ctx, ctx.folder.WorkFile(p.bbsId + ".mix"))) {
        if (AreaNumberValue(entry.areaNumber) != value) continue;
        // The rows need no more than where their headers lie: the whole records of the entry
        // that the file holds, taken from the budget.
        const std::uint64_t total = TakeAreaHeaders(ec ? 0 : ftiBytes, entry, budget);
        b.list.Reserve(b.list.Size() + static_cast<std::size_t>(total));
        long position = before;
        before += entry.total;
        for (std::uint64_t k = 0; k < total; ++k) {
            ShowProgress(ctx, static_cast<long>(k + 1), static_cast<long>(total));
            ++position;
            const MarkCode mark = MarkAt(marks, position);
            if (mark == MarkCode::Unread) ++unread;
            b.list.AddMessageRow(static_cast<std::uint64_t>(entry.ftiOffset) + k * kFtiRecordSize,
                                 value, position, mark);
        }
    }
    b.statusText.clear();
    b.progress = 10;
    b.progressTenth = 10;
    ctx.events.SetBusy(false);
    ApplyDefaultSort(ctx, 1, 2, 3);
    return unread;
}

Row OutboxRow(const UplRecord& r, std::size_t recordNumber, const std::string& areaTitle,
              const Clock& clock) {
    OutboxRef ref;
    ref.point = r.destPoint;
    ref.node = r.destNode;
    ref.net = r.destNet;
    ref.zone = r.destZone;
    ref.date = r.date;
    ref.recordNumber = std::to_string(recordNumber).insert(0, 1, ' ');
    ref.fileName = FieldText(r.fileName);
    Row row;
    row.key = NextRowPrefix();
    row.text = ref.recordNumber;
    row.sub = {areaTitle, FieldText(r.to), FieldText(r.subject),
               SortableDateOfSeconds(clock.LocalFromUtc(r.date))};
    row.kind = RowKind::Outbox;
    row.ref = std::move(ref);
    return row;
}

void ListOutbox(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::Outbox;
    const std::string id = b.CurrentBbsId();
    b.contentsCaption = "OutBox";
    b.statusText = "Reading message headers...";
    b.list.Clear();
    b.list.SetColumns({{"ID", 1 / 15.0},
                       {"Area", 1 / 5.0},
                       {"To", 1 / 5.0},
                       {"Subj", 1 / 3.5, ColumnRole::Subject},
                       {"Date", kDateFraction, ColumnRole::Date}});

    const fs::path upl = ctx.folder.OutFile(id + ".upl");
    const auto bytes = upl.empty() ? std::nullopt : ReadBoundedFile(ctx, upl, kMaxUplBytes);
    if (!bytes) return;
    // Only whole records are replies: a torn last record would list an empty reply with no
    // message file.
    const auto replies = ReadUplRecords(*bytes);
    const auto areas = ReadBoundedInfAreas(ctx, ctx.folder.DataFile(id + ".inf"));
    b.list.Reserve(replies.size());
    std::size_t foreign = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const UplRecord& r = replies[i];
        // A reply packet on disk can name any file; only plain names inside Out are listed
        // (and so ever opened, saved or deleted), whichever reader gave them.
        if (!IsWaitingMessageFileName(FieldText(r.fileName))) {
            ++foreign;
            continue;
        }
        const std::string tag = FieldText(r.echoTag);
        const auto area = std::find_if(areas.begin(), areas.end(), [&](const InfAreaRecord& a) {
            return FieldText(a.echoTag) == tag;
        });
        b.list.AddRow(OutboxRow(
            r, i + 1, area == areas.end() ? std::string() : FieldText(area->title), ctx.clock));
    }
    const std::string told = upl.string() + ":" + std::to_string(foreign);
    if (foreign > 0 && b.foreignRecordsTold != told)
        ctx.prompts.Message(std::to_string(foreign) + " waiting message(s) of " + upl.string() +
                                " name no message file of the outbox and are left out.",
                            kProgramTitle, Icon::Exclamation);
    b.foreignRecordsTold = foreign > 0 ? told : std::string();
}

void ListBulletins(AppContext& ctx, const std::string& nodeKey) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::Bulletins;
    b.contentsCaption = "Bulletins";
    b.list.Clear();
    b.list.SetColumns({{"Name", 1 / 3.0}, {"Size", 1 / 5.0}});
    const PacketOfNode p = PacketOf(ctx, nodeKey);
    for (const std::string& name : BulletinFiles(ctx, p.bbsId)) {
        std::error_code ec;
        const auto size = fs::file_size(ctx.folder.WorkFile(name), ec);
        Row row;
        row.key = "BLT:" + name;
        row.text = name;
        row.sub = {ctx.clock.GroupedNumber(ec ? 0 : size) + " Bytes"};
        row.kind = RowKind::Bulletin;
        row.largeIcon = 16;
        b.list.AddRow(std::move(row));
    }
}

std::vector<std::string> BulletinFiles(const AppContext& ctx, const std::string& bbsId) {
    const auto headerBytes = ReadFileRange(ctx.folder.WorkFile(bbsId + ".inf"), 0, kInfHeaderSize);
    std::vector<std::string> present;
    for (const std::string& name : ParseInfHeader(headerBytes.value_or("")).readerFiles) {
        // Only a plain name inside Work, once.
        if (!IsPlainName(name) || std::find(present.begin(), present.end(), name) != present.end())
            continue;
        if (FindNoCase(ctx.folder.Work(), name)) present.push_back(name);
    }
    return present;
}

void ShowNewFiles(AppContext& ctx) {
    ctx.browser.list.kind = ListingKind::NewFiles;
    ctx.browser.contentsCaption = "New File List";
    // The rows of the listing before (saved by now) have no place under this caption: kept,
    // they would show "Area: New Files" for a message, and be saved again on leaving.
    ctx.browser.list.Clear();
    const fs::path newFiles = ctx.folder.WorkFile("newfiles.bw");
    const BoundedFile read = ReadFileUpTo(newFiles, kMaxTextFileBytes);
    if (read.refusedSize > 0) {
        TellRefusedFile(ctx.prompts, newFiles, read.refusedSize, kMaxTextFileBytes);
        return;
    }
    const auto& text = read.bytes;
    if (!text) {
        ctx.prompts.Message("Newfiles file not found!", kProgramTitle, Icon::None);
        return;
    }
    ShowDoorText(ctx, *text);
}

std::vector<HeaderRun> PacketHeaderRuns(AppContext& ctx) {
    const std::string base = ctx.browser.CurrentBbsId();
    AwaitWorkFile(ctx, base + ".fti");
    const fs::path fti = ctx.folder.WorkFile(base + ".fti");
    std::error_code ec;
    const std::uint64_t size = fs::file_size(fti, ec);
    std::uint64_t budget = ec ? 0 : size / kFtiRecordSize;
    // The index read in place, record by record: a search starts with it.
    const std::string mix =
        ReadBoundedFile(ctx, ctx.folder.WorkFile(base + ".mix"), kMaxMixBytes).value_or("");
    const std::string_view index(mix);
    std::vector<HeaderRun> runs;
    runs.reserve(index.size() / kMixRecordSize);
    std::unordered_map<long, long> earlier(index.size() / kMixRecordSize);
    for (std::size_t at = 0; at + kMixRecordSize <= index.size(); at += kMixRecordSize) {
        const MixRecord entry = ParseMixRecordNumbers(index.substr(at, kMixRecordSize));
        HeaderRun run;
        run.area = AreaNumberValue(index.substr(at, kMixAreaNumberWidth));
        long& before = earlier[run.area];
        run.firstPosition = before + 1;
        before += entry.total;
        if (entry.ftiOffset >= 0 && static_cast<std::uint64_t>(entry.ftiOffset) < size)
            run.ftiOffset = static_cast<std::uint64_t>(entry.ftiOffset);
        run.count = TakeAreaHeaders(size, entry, budget);
        runs.push_back(run);
    }
    return runs;
}

void ForEachPacketMessage(AppContext& ctx, const std::function<bool(const PacketMessage&)>& visit) {
    const fs::path fti = ctx.folder.WorkFile(ctx.browser.CurrentBbsId() + ".fti");
    const std::vector<HeaderRun> runs = PacketHeaderRuns(ctx);
    std::uint64_t total = 0, done = 0;
    for (const HeaderRun& run : runs) total += run.count;
    for (const HeaderRun& run : runs) {
        if (run.count == 0) continue;
        std::string block =
            ReadFileRange(fti, run.ftiOffset, static_cast<std::size_t>(run.count * kFtiRecordSize))
                .value_or("");
        block.resize(block.size() - block.size() % kFtiRecordSize);
        long position = run.firstPosition;
        std::uint64_t offset = run.ftiOffset;
        bool going = true;
        ForEachHeader(block, [&](const HeaderView& m) {
            if (!going) return;
            going = visit(PacketMessage{{run.area, position++, offset}, m, done++, total});
            offset += kFtiRecordSize;
        });
        if (!going) return;
    }
}

void ListFoundMessages(AppContext& ctx, const std::string& nodeKey) {
    Browser& b = ctx.browser;
    b.list.kind = ListingKind::SearchResults;
    const PacketOfNode p = PacketOf(ctx, nodeKey);
    ctx.events.SetBusy(true);
    UnpackPacket(ctx, p.bbsId, p.packetFile, false);
    AwaitWorkFile(ctx, p.bbsId + ".fti");
    const ResultSet* set = b.results.Find(p.packetFile, NodeKey::Parse(nodeKey).resultSet);
    b.contentsCaption = set ? set->caption : std::string("Search Results");
    b.list.Clear();
    b.list.SetColumns(ManyAreasColumns());
    const auto found = set ? set->messages.find(p.packetFile) : decltype(set->messages.end()){};
    if (!set || found == set->messages.end()) {
        ctx.events.SetBusy(false);
        return;
    }
    // Hits come from many areas: each row names its area by title, as the tree does.
    std::unordered_map<long, std::string> titles;
    for (const InfAreaRecord& area :
         ReadBoundedInfAreas(ctx, ctx.folder.WorkFile(p.bbsId + ".inf"))) {
        const long number = AreaNumberValue(area.areaNumber);
        std::string title = FieldText(area.title);
        titles.emplace(number, title.empty() ? std::to_string(number) : std::move(title));
    }
    const auto headers = std::make_shared<ListedHeaders>(
        ctx.folder.WorkFile(p.bbsId + ".fti"), ReadLongHeaders(ctx, p.bbsId), std::move(titles));
    b.list.SetHeaders(headers);
    const AreaMarks status(ReadStatusFile(ctx));
    b.list.Reserve(found->second.size());
    for (const FoundMessage& f : found->second)
        if (headers->Holds(f.ftiOffset))
            b.list.AddMessageRow(f.ftiOffset, f.area, f.position,
                                 MarkAt(status.Of(f.area), f.position));
    // The waiting replies to the same message follow, as the OutBox lists them.
    if (const auto waiting = set->waiting.find(p.packetFile); waiting != set->waiting.end()) {
        const auto upl = ReadBoundedFile(ctx, ctx.folder.OutFile(p.bbsId + ".upl"), kMaxUplBytes);
        const auto records = ReadUplRecords(upl.value_or(""));
        for (const std::size_t number : waiting->second)
            if (number >= 1 && number <= records.size() &&
                IsWaitingMessageFileName(FieldText(records[number - 1].fileName))) {
                const UplRecord& r = records[number - 1];
                Row row = OutboxRow(r, number, "OutBox", ctx.clock);
                row.sub = {"OutBox", FieldText(r.from), FieldText(r.to), FieldText(r.subject),
                           row.sub.back()};
                b.list.AddRow(std::move(row));
            }
    }
    ctx.events.SetBusy(false);
}

std::optional<FtiRecord> HeaderOfMessage(const AppContext& ctx, const MessageRef& key) {
    const std::string bbsId = ctx.browser.CurrentBbsId();
    const long area = key.area;
    long position = key.position;
    if (position < 1) return std::nullopt;
    for (const MixRecord& entry : ReadIndex(ctx, ctx.folder.WorkFile(bbsId + ".mix"))) {
        if (AreaNumberValue(entry.areaNumber) != area) continue;
        if (position > static_cast<long>(entry.total)) {
            position -= static_cast<long>(entry.total);
            continue;
        }
        if (entry.ftiOffset < 0) return std::nullopt;
        const auto bytes =
            ReadFileRange(ctx.folder.WorkFile(bbsId + ".fti"),
                          static_cast<std::uint64_t>(entry.ftiOffset) +
                              static_cast<std::uint64_t>(position - 1) * kFtiRecordSize,
                          kFtiRecordSize);
        if (!bytes || bytes->size() < kFtiRecordSize) return std::nullopt;
        FtiRecord header = ParseFtiRecord(*bytes);
        // The row's text is where its key says: anything else is another message.
        if (header.textOffset != key.textOffset) return std::nullopt;
        const LongHeaders wide = ReadLongHeaders(ctx, bbsId);
        if (const auto it = wide.find(key.textOffset); it != wide.end()) {
            const LongHeader& h = it->second;
            if (h.number) header.number = static_cast<unsigned>(h.number);
            if (!h.from.empty()) header.from = h.from;
            if (!h.to.empty()) header.to = h.to;
            if (!h.subject.empty()) header.subject = h.subject;
        }
        return header;
    }
    return std::nullopt;
}

std::unordered_map<long, long> UnreadByArea(AppContext& ctx) {
    const AreaMarks status(ReadStatusFile(ctx));
    std::unordered_map<long, long> totals;
    for (const MixRecord& entry :
         ReadIndex(ctx, ctx.folder.WorkFile(ctx.browser.CurrentBbsId() + ".mix")))
        totals[AreaNumberValue(entry.areaNumber)] += std::max<long>(0, entry.total);
    std::unordered_map<long, long> unread;
    for (const auto& [area, total] : totals) unread[area] = UnreadCount(status.Of(area), total);
    return unread;
}

std::optional<long> AreaToMarkRead(const Browser& browser) {
    const ContentsList& list = browser.list;
    if (!browser.PacketOpen()) return std::nullopt;
    if (list.kind == ListingKind::AreaMessages) {
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (const auto marked = list.MarkedAt(i)) return marked->area;
        return std::nullopt;
    }
    if (list.kind == ListingKind::Areas)
        if (const std::optional<Row> row = list.Selected(); row && row->kind == RowKind::Area)
            return LeadingNumber(row->key.substr(row->key.find(':') + 1));
    return std::nullopt;
}

bool MarkAreasRead(AppContext& ctx, std::optional<long> onlyArea) {
    Browser& b = ctx.browser;
    if (!b.PacketOpen()) return false;
    const auto wanted = [&](long area) { return !onlyArea || *onlyArea == area; };
    // The rows on screen first: leaving the listing writes their marks over the file's.
    ContentsList& list = b.list;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (const auto marked = list.MarkedAt(i);
            marked && marked->mark == MarkCode::Unread && wanted(marked->area))
            list.SetMark(i, MarkCode::Read);
    std::unordered_map<long, long> totals;
    for (const MixRecord& entry : ReadIndex(ctx, ctx.folder.WorkFile(b.CurrentBbsId() + ".mix")))
        if (wanted(AreaNumberValue(entry.areaNumber)))
            totals[AreaNumberValue(entry.areaNumber)] += std::max<long>(0, entry.total);
    if (totals.empty()) return false;
    // The marks set in the listing since it was read go in with the rest.
    std::string bytes = StatusWithListedMarks(ctx);
    std::vector<std::pair<long, long>> areas(totals.begin(), totals.end());
    std::sort(areas.begin(), areas.end());
    for (const auto& [area, total] : areas)
        bytes = ReplaceAreaMarks(bytes, area, MarksAllRead(FindAreaMarks(bytes, area), total));
    WriteStatusBytes(ctx, bytes);
    // The packet's area listing counts no unread in them any more.
    if (list.kind == ListingKind::Areas)
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (list.KindAt(i) == RowKind::Area) {
                const std::string key = list.KeyAt(i);
                if (wanted(LeadingNumber(key.substr(key.find(':') + 1)))) list.SetCell(i, 4, "0");
            }
    return true;
}

void SortListByColumn(Browser& browser, Events& events, int column) {
    ContentsList& list = browser.list;
    events.SetBusy(true);
    browser.statusText = "Sorting...";
    events.ProcessPending();
    if (column == list.sortColumn)
        list.sortAscending = !list.sortAscending;
    else
        list.sortColumn = column;
    list.SortOnce();
    browser.sortsByListing[list.kind] = {list.sortColumn, list.sortAscending};
    browser.statusText.clear();
    events.SetBusy(false);
}

bool ApplyRememberedSort(Browser& browser) {
    ContentsList& list = browser.list;
    const auto it = browser.sortsByListing.find(list.kind);
    if (it == browser.sortsByListing.end() || it->second.column < 0 ||
        static_cast<std::size_t>(it->second.column) >= list.Columns().size())
        return false;
    list.sortColumn = it->second.column;
    list.sortAscending = it->second.ascending;
    list.SortOnce();
    return true;
}

}  // namespace vm
