/*
 * Follows reply chains by the ids in the control lines at the head of message texts. HeadReader
 * fetches just enough of a text for ScanHead to collect its ids, and FindInPacket runs this over
 * the packet with a test on them. FindOriginal and CollectReplies search in opposite directions,
 * and for waiting replies they can fall back on message number and echo tag. SortByThread links
 * the rows of the listing by the same ids. An empty id means that a text names none, so the code
 * keeps empty ids out of its comparisons.
 */
#include "navigation/threads.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/bounded_reads.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "navigation/search.h"
#include "reading/unpacked_packet.h"
#include "store/files.h"

namespace vm {

namespace {

// Most control blocks fit in the first few hundred bytes; a longer one is read on in steps.
constexpr std::size_t kHeadBytes = 512;

// While `complete` is false, the ids may lack what stands in lines beyond the scanned bytes.
struct HeadScan {
    ThreadIds ids;
    bool complete = false;  // a line of text (or the text's end) closed the control block
};

// Takes line after line until TakeThreadLine turns one down. `wholeText` says that nothing follows
// these bytes; without it, a last line lacking its line end may be cut off, so it is not parsed
// and the scan stays incomplete.
HeadScan ScanHead(std::string_view text, bool wholeText) {
    HeadScan scan;
    // A door opens each text with a blank that belongs to no line.
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        if (end == std::string_view::npos && !wholeText) return scan;  // the line goes on
        if (!TakeThreadLine(text.substr(0, end), scan.ids)) {
            scan.complete = true;
            return scan;
        }
        if (end == std::string_view::npos) break;
        // CR LF is dropped as one line end, since an empty line would otherwise appear between the
        // two. If a partial head is cut between CR and LF, nothing is left to scan and the result
        // is incomplete, so a longer read sees the pair whole.
        text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    }
    // No line of text was met: the block is closed only if the text itself ends here.
    scan.complete = wholeText;
    return scan;
}

// Reads the control blocks of texts of the packet in Work.
class HeadReader {
  public:
    explicit HeadReader(AppContext& ctx) {
        const std::string name = ctx.browser.CurrentBbsId() + ".dat";
        if (auto dat =
                AwaitWorkFile(ctx, name) ? FindNoCase(ctx.folder.Work(), name) : std::nullopt) {
            in_.open(*dat, std::ios::binary | std::ios::ate);
            // Opened at its end, so the position is the file's size. Without a file the size stays
            // 0, and Read then turns every offset away.
            if (in_) size_ = static_cast<long long>(in_.tellg());
        }
    }
    // Gives empty ids for a text that lies outside the file or has no length, so callers need no
    // check of their own.
    ThreadIds Read(long offset, long length) {
        if (!in_ || offset < 0 || length <= 0 || offset >= size_) return {};
        // A header may declare more than the file holds: never allocate past its end.
        length = static_cast<long>(std::min<long long>(length, size_ - offset));
        std::size_t want = kHeadBytes;
        // A block longer than the bytes read is read again from its start with four times the
        // room: a text of 10000 bytes is tried at 512, 2048, 8192 and at last 10000 bytes. Each
        // scan starts afresh, so the ids never mix two tries.
        for (;;) {
            const std::size_t take = std::min<std::size_t>(want, static_cast<std::size_t>(length));
            std::string head(take, '\0');
            // An earlier read that ran into the end of the file leaves the stream failed, and
            // seeking would then do nothing.
            in_.clear();
            in_.seekg(offset);
            in_.read(head.data(), static_cast<std::streamsize>(take));
            head.resize(static_cast<std::size_t>(in_.gcount()));
            // Fewer bytes than asked for means that no more can be had; counting that as the whole
            // text also keeps the loop from going on forever.
            const bool whole = take == static_cast<std::size_t>(length) || head.size() < take;
            HeadScan scan = ScanHead(head, whole);
            if (scan.complete || whole) return scan.ids;
            want *= 4;
        }
    }

  private:
    std::ifstream in_;
    long long size_ = 0;
};

std::optional<MessageRef> SelectedMessage(const Browser& b) {
    const std::optional<Row> row = b.list.Selected();
    if (!row || !IsMessage(*row)) return std::nullopt;
    return MessageOf(*row);
}

// The messages of the packet whose ids pass `match`, in index order.
template <typename Match>
std::vector<FoundMessage> FindInPacket(AppContext& ctx, Match match) {
    std::vector<FoundMessage> found;
    // One reader serves the whole walk, so `.dat` is opened once and not for each message.
    HeadReader heads(ctx);
    ForEachPacketMessage(ctx, [&](const PacketMessage& pm) {
        if (match(heads.Read(pm.header.textOffset, pm.header.textLength)))
            found.push_back(pm.place);
        // The walk goes on after a match, as several messages may answer the same one.
        return true;
    });
    return found;
}

// The id a record names in its "REPLY: <msgid>" netmail destination, as the packet's ids are
// compared: normalised.
std::string ReplyIdOfRecord(const UplRecord& r) {
    constexpr std::string_view kReply = "REPLY:";
    const std::string dest = FieldText(r.netmailDestination);
    // The prefix must match exactly; a destination without it is no reply line and gives an empty
    // id.
    if (dest.compare(0, kReply.size(), kReply) != 0) return {};
    ThreadIds ids;
    // Rebuilt as a control line so that the parser used for message texts normalises this id too:
    // "REPLY: 1:2/3 abcd" is handed over as "\x01REPLY: 1:2/3 abcd". Compared raw, equal ids could
    // differ in form.
    TakeThreadLine("\x01REPLY:" + dest.substr(kReply.size()), ids);
    return ids.reply;
}

// The echo tag of an area of the BBS, by its number.
std::string EchoTagOfArea(const AppContext& ctx, long area) {
    for (const InfAreaRecord& a :
         ReadBoundedInfAreas(ctx, ctx.folder.DataFile(ctx.browser.CurrentBbsId() + ".inf")))
        if (AreaNumberValue(a.areaNumber) == area) return TrimBlanks(FieldText(a.echoTag));
    return {};
}

std::vector<UplRecord> WaitingRecords(const AppContext& ctx) {
    const fs::path upl = ctx.folder.OutFile(ctx.browser.CurrentBbsId() + ".upl");
    if (upl.empty()) return {};
    return ReadUplRecords(ReadBoundedFile(ctx, upl, kMaxUplBytes).value_or(""));
}

// Whether a waiting reply answers the message of `header` in the area `echoTag` with `msgid`:
// by the MSGID its REPLY line names, else by the number and area it answers.
bool Answers(const UplRecord& r, const std::string& msgid, unsigned number,
             const std::string& echoTag) {
    // A record with neither the reply flag nor a netmail destination is a new message and answers
    // nothing.
    if ((r.messageAttributes & kIsReplyFlag) == 0 && FieldText(r.netmailDestination).empty())
        return false;
    const std::string reply = ReplyIdOfRecord(r);
    // When both ids are known they alone decide: a different id is a no, even if number and area
    // would fit.
    if (!reply.empty() && !msgid.empty()) return reply == msgid;
    // Numbers count within one area, so the tag must agree as well. Number 0 and an empty tag
    // stand for unknown and match nothing.
    return number != 0 && r.replyTo == number && !echoTag.empty() &&
           EqualsNoCase(TrimBlanks(FieldText(r.echoTag)), echoTag);
}

// The record numbers (from 1) of the waiting replies to the selected message.
std::vector<std::size_t> WaitingRepliesTo(AppContext& ctx, const MessageRef& key,
                                          const std::string& msgid) {
    std::vector<std::size_t> numbers;
    const auto header = HeaderOfMessage(ctx, key);
    const unsigned number = header ? header->number : 0;
    const std::string tag = EchoTagOfArea(ctx, key.area);
    const auto records = WaitingRecords(ctx);
    // Record numbers start at 1, so the record at index 0 is kept as 1; OriginalOfWaitingReply
    // takes the 1 off again.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (Answers(records[i], msgid, number, tag)) numbers.push_back(i + 1);
    return numbers;
}

// The message of the packet a waiting reply answers: by the MSGID of its REPLY line, else by
// the number it answers in the area of its echo tag.
std::optional<FoundMessage> OriginalOfWaitingReply(AppContext& ctx, const Row& row) {
    Browser& b = ctx.browser;
    const auto key = WaitingOf(row);
    const long number = key ? LeadingNumber(TrimLeadingBlanks(key->recordNumber)) : 0;
    const auto records = WaitingRecords(ctx);
    // A row without a usable number, or one past the records now in the file, has no record to
    // look at.
    if (number < 1 || static_cast<std::size_t>(number) > records.size()) return std::nullopt;
    const UplRecord& r = records[static_cast<std::size_t>(number - 1)];
    const std::string reply = ReplyIdOfRecord(r);
    const std::string tag = TrimBlanks(FieldText(r.echoTag));
    // Stays -1 when no area carries the tag, which rules out the search by number below.
    long area = -1;
    for (const InfAreaRecord& a :
         ReadBoundedInfAreas(ctx, ctx.folder.DataFile(b.CurrentBbsId() + ".inf")))
        if (EqualsNoCase(TrimBlanks(FieldText(a.echoTag)), tag))
            area = AreaNumberValue(a.areaNumber);
    std::optional<FoundMessage> found;
    if (!reply.empty()) {
        const auto byId =
            FindInPacket(ctx, [&](const ThreadIds& ids) { return ids.msgid == reply; });
        if (!byId.empty()) found = byId.front();
    }
    // Reached also when the record names an id that no message of the packet has. The walk stops
    // at the first message with this number in this area.
    if (!found && r.replyTo != 0 && area >= 0) {
        ForEachPacketMessage(ctx, [&](const PacketMessage& pm) {
            if (pm.place.area != area || pm.header.number != r.replyTo) return true;
            found = pm.place;
            return false;
        });
    }
    // The wording depends on whether the record names an original at all, by id or by number.
    if (!found)
        b.statusText = reply.empty() && r.replyTo == 0
                           ? "This message answers no other message"
                           : "The message it answers is not in this packet";
    return found;
}

}  // namespace

int RowOfFound(const ContentsList& list, const FoundMessage& m) {
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const auto marked = list.MarkedAt(i);
        // Position and area must both agree; rows that have no such place are passed over.
        if (marked && marked->position == m.position && marked->area == m.area)
            return static_cast<int>(i);
    }
    return -1;
}

ThreadIds ReadThreadIds(std::string_view text) {
    // The caller hands over the full text, so a last line without a line end still counts.
    return ScanHead(text, true).ids;
}

std::optional<FoundMessage> FindOriginal(AppContext& ctx) {
    Browser& b = ctx.browser;
    // A waiting reply has no text in `.dat` to read ids from, so it is handled from its record
    // before the row is taken for a message.
    if (const std::optional<Row> row = b.list.Selected(); row && row->kind == RowKind::Outbox)
        return b.PacketOpen() ? OriginalOfWaitingReply(ctx, *row) : std::nullopt;
    const auto key = SelectedMessage(b);
    if (!key || !b.PacketOpen()) return std::nullopt;
    const std::string reply = HeadReader(ctx).Read(key->textOffset, key->textLength).reply;
    // An empty id must not reach the search: it would equal the empty MSGID of each message that
    // has none.
    const auto found =
        reply.empty() ? std::vector<FoundMessage>{}
                      : FindInPacket(ctx, [&](const ThreadIds& ids) { return ids.msgid == reply; });
    if (found.empty()) {
        b.statusText = reply.empty() ? "This message answers no other message"
                                     : "The message it answers is not in this packet";
        return std::nullopt;
    }
    // If several messages share the MSGID, the first in index order is taken.
    return found.front();
}

std::optional<std::string> CollectReplies(AppContext& ctx) {
    Browser& b = ctx.browser;
    const auto key = SelectedMessage(b);
    if (!key || !b.PacketOpen()) return std::nullopt;
    const std::string msgid = HeadReader(ctx).Read(key->textOffset, key->textLength).msgid;
    const int subjectColumn = b.list.ColumnOf(ColumnRole::Subject);
    const std::string subject =
        subjectColumn < 0 ? std::string()
                          : b.list.Selected()->Cell(static_cast<std::size_t>(subjectColumn));
    // Without an MSGID no packet message can name this one, but a waiting reply may still answer
    // it by number, so the search for those runs either way.
    auto found = msgid.empty()
                     ? std::vector<FoundMessage>{}
                     : FindInPacket(ctx, [&](const ThreadIds& ids) { return ids.reply == msgid; });
    auto waiting = WaitingRepliesTo(ctx, *key, msgid);
    if (found.empty() && waiting.empty()) {
        b.statusText = "No message of the packet answers this one";
        return std::nullopt;
    }
    const std::string node = SearchResultsNodeKey(b.openPacketMarker);
    ResultSet& set = b.results.Begin("Replies to '" + subject + "'");
    set.messages[b.openPacketMarker] = std::move(found);
    if (!waiting.empty()) set.waiting[b.openPacketMarker] = std::move(waiting);
    // The node has to be in the tree before it is selected, and the set has to be filled before
    // the nodes are made from it.
    ShowResultSets(b);
    b.tree.selectedKey = node;
    return node;
}

void SortByThread(AppContext& ctx) {
    ContentsList& list = ctx.browser.list;
    const std::size_t n = list.Size();
    std::vector<ThreadIds> ids(n);
    std::unordered_map<std::string, std::size_t> byMsgid;
    HeadReader heads(ctx);
    for (std::size_t i = 0; i < n; ++i) {
        // Rows that are not messages keep empty ids and so end up as roots without replies.
        if (const auto key = list.MessageAt(i))
            ids[i] = heads.Read(key->textOffset, key->textLength);
        // With two rows of the same MSGID the first one listed gets the replies.
        if (!ids[i].msgid.empty()) byMsgid.try_emplace(ids[i].msgid, i);
    }
    constexpr std::size_t kNone = ~std::size_t{0};
    std::vector<std::size_t> parent(n, kNone);
    std::vector<std::vector<std::size_t>> children(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (ids[i].reply.empty()) continue;
        const auto it = byMsgid.find(ids[i].reply);
        if (it == byMsgid.end() || it->second == i) continue;
        // A chain that loops back on itself keeps its first message at the top.
        std::size_t up = it->second;
        while (up != kNone && up != i) up = parent[up];
        if (up == i) continue;
        parent[i] = it->second;
        children[it->second].push_back(i);
    }
    std::vector<std::uint32_t> order;
    std::vector<int> depth;
    order.reserve(n);
    depth.reserve(n);
    // A stack of its own instead of recursion, so a very long chain can't exhaust the call stack.
    std::vector<std::pair<std::size_t, int>> stack;
    for (std::size_t root = 0; root < n; ++root) {
        if (parent[root] != kNone) continue;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            const auto [at, d] = stack.back();
            stack.pop_back();
            order.push_back(static_cast<std::uint32_t>(at));
            depth.push_back(d);
            // Pushed last to first, so the first reply is popped first and its whole branch comes
            // before the next one: children 3 and 5 go on as 5, 3 and come off as 3, 5.
            for (auto c = children[at].rbegin(); c != children[at].rend(); ++c)
                stack.push_back({*c, d + 1});
        }
    }
    list.Reorder(order);
    // `depth` was filled in step with `order`, so it goes by new positions and is applied after
    // the reordering. If row 2 answers row 0, the order is 0, 2, 1 and the depths are 0, 1, 0.
    for (std::size_t i = 0; i < list.Size(); ++i) list.SetIndent(i, depth[i]);
}

}  // namespace vm
