// The browser window's state, kept in plain objects: the navigation tree, the contents list,
// the status panel fields, the hidden labels and flags, and the state of every command.
// The Qt widgets mirror this model; every operation of the program works on it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/command.h"
#include "model/command_states.h"
#include "model/keys.h"
#include "model/kinds.h"
#include "model/listed_headers.h"
#include "model/refs.h"
#include "store/background_unpacking.h"

namespace vm {

struct TreeNode {
    std::string key;
    std::string text;  // bytes in the packet's code page
    NodeKind kind = NodeKind::Computer;
    std::string parentKey;  // empty for the root
    bool expanded = false;
};

// Nodes in the order they were added; keys are unique.
class Tree {
  public:
    void Clear();
    // Adds a node under `parentKey` ("" for the root); a key already present adds nothing.
    bool Add(const std::string& parentKey, const std::string& key, const std::string& text,
             NodeKind kind);
    // Removes every descendant of the node.
    void RemoveChildren(const std::string& key);
    const TreeNode* Find(const std::string& key) const;
    TreeNode* Find(const std::string& key);
    const TreeNode* Parent(const TreeNode& node) const;
    std::vector<const TreeNode*> Children(const std::string& key) const;
    const std::vector<TreeNode>& Nodes() const { return nodes_; }
    void Expand(const std::string& key);
    // Every node reads anew, as when the code page their bytes are decoded with changed.
    void ChangedAll() { ++revision; }

    // The selected node's key ("" when none).
    std::string selectedKey;
    const TreeNode* Selected() const { return Find(selectedKey); }
    // Bumped by every structural change, so views know when to rebuild.
    std::uint64_t revision = 0;
    // Bumped when every node goes (Clear): a view starts afresh rather than follow the change.
    std::uint64_t generation = 0;

  private:
    std::vector<TreeNode> nodes_;
    // Key to position in nodes_: a packet of thousands of areas adds as many nodes, and each
    // addition looks its key up first.
    std::unordered_map<std::string, std::size_t> index_;
};

// The open packet's marker while no packet is open.
inline constexpr const char* kNoPacketMarker = "CurPacket";

// The BBS a node belongs to: the node itself or its nearest BBS ancestor; "" for the root.
std::string BbsIdOf(const Tree& tree, const TreeNode& node);
// The packet a node lies in: the node itself or its nearest packet ancestor; "" for none.
std::string PacketKeyOf(const Tree& tree, const TreeNode& node);
// Removes every node and adds the selected root "My Computer".
void ResetTree(Tree& tree);

// What a column's cells hold, where the window shows them other than as their text.
enum class ColumnRole {
    Text,
    Subject,  // a thread's replies stand indented under their original here
    Date,     // "YYYYMMDDhhmmss" (SortableMessageDate), shown in the user's own form
};

struct Column {
    std::string title;
    double fraction = 0;  // of the list's width when the listing is built
    ColumnRole role = ColumnRole::Text;
};

struct Row {
    std::string key;
    std::string text;
    std::vector<std::string> sub;  // sub-items 1..n
    RowKind kind = RowKind::None;  // the small icon
    int largeIcon = 0;
    // Steps the subject is set in when the list is ordered by thread: a reply one step under
    // the message it answers. Any other order sets it back to 0.
    int indent = 0;
    RowRef ref = {};  // the message or waiting message the row stands for
    const std::string& Cell(std::size_t column) const;  // 0 = text
};

// The icon of a message row with the mark.
RowKind RowKindOfMark(MarkCode code);

// The message or waiting message of a row, copied out so it outlives changes of the list.
inline std::optional<MessageRef> MessageOf(const Row& row) {
    if (const auto* ref = std::get_if<MessageRef>(&row.ref)) return *ref;
    return std::nullopt;
}
inline bool IsMessage(const Row& row) {
    return std::holds_alternative<MessageRef>(row.ref);
}
// A message row not yet read.
inline bool IsUnread(const Row& row) {
    const auto* ref = std::get_if<MessageRef>(&row.ref);
    return ref && ref->mark == MarkCode::Unread;
}
inline std::optional<OutboxRef> WaitingOf(const Row& row) {
    if (const auto* ref = std::get_if<OutboxRef>(&row.ref)) return *ref;
    return std::nullopt;
}

// What the list holds of a message row without reading its header: its place and its mark.
struct ListedMark {
    long area = 0;
    long position = 0;
    MarkCode mark = MarkCode::Unread;
};

class ContentsList;

// The rows of the list, each read out whole as a Row (a message row's cells from its
// listing's headers). For the loops that want what a row shows; the list's own accessors
// (KindAt, MarkedAt, CellAt, ...) answer without building the rest.
class ListRows {
  public:
    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        iterator(const ContentsList* list, std::size_t at) : list_(list), at_(at) {}
        const Row operator*() const;
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

      private:
        const ContentsList* list_;
        std::size_t at_;
    };
    explicit ListRows(const ContentsList& list) : list_(&list) {}
    // Each a row read out: changing it changes nothing in the list (SetRow does).
    const Row operator[](std::size_t i) const;
    const Row at(std::size_t i) const;  // throws std::out_of_range past the last row
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const Row front() const { return (*this)[0]; }
    const Row back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {list_, 0}; }
    iterator end() const { return {list_, size()}; }

  private:
    const ContentsList* list_;
};

// The contents list `Lista`: columns, rows with unique keys, selection and sorting.
//
// A message row of a packet's listing is held as the place of its FTI record, its area and
// position and its mark (24 bytes); what it shows is read from the listing's headers
// (SetHeaders) when asked for. Every other row is held as given.
class ContentsList {
  public:
    void Clear();  // rows only
    void SetColumns(std::vector<Column> columns);
    const std::vector<Column>& Columns() const { return columns_; }
    // The first column of the role; -1 when the listing has none.
    int ColumnOf(ColumnRole role) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].role == role) return static_cast<int>(i);
        return -1;
    }
    // Adds a row; a row whose key is already in the list is not added.
    bool AddRow(Row row);
    // Adds a row whose key cannot be in the list yet (a message row under a fresh prefix), so
    // a listing of 20,000 rows is spared the check; a later AddRow still checks against it.
    void AddNewRow(Row row);
    // Where the message rows added next read their cells and references: set by a listing
    // after Clear, which lets them go.
    void SetHeaders(std::shared_ptr<const ListedHeaders> headers);
    // A message row whose FTI record lies at `ftiOffset` of the headers set, with a key no
    // other row has.
    void AddMessageRow(std::uint64_t ftiOffset, long area, long position, MarkCode mark);

    ListRows Rows() const { return ListRows(*this); }
    const Row RowAt(std::size_t i) const;
    std::size_t Size() const { return slots_.size(); }
    bool Empty() const { return slots_.empty(); }
    void Reserve(std::size_t n);

    // What a row is, read without building it (the index must be below Size()).
    RowKind KindAt(std::size_t i) const;
    int IndentAt(std::size_t i) const { return slots_[i].indent; }
    std::string KeyAt(std::size_t i) const;
    std::string CellAt(std::size_t i, std::size_t column) const;
    // Every cell of the row in `cells` (reused from call to call), 0 = text.
    void CellsAt(std::size_t i, std::vector<std::string>& cells) const;
    // Every row's cells, each row once, in the order their headers lie in the file rather
    // than the list's: a walk over a listing (a sort, a filter) reads each header once, and
    // only the headers. `visit(row, cells)`; a message row's cells of the columns whose bit
    // is clear in `wanted` may be left empty.
    void VisitCells(const std::function<void(std::size_t, const std::vector<std::string>&)>& visit,
                    std::uint32_t wanted = ~0u) const;
    // The columns whose cells hold digits alone in every message row of the headers, as bits.
    std::uint32_t DigitColumns() const { return headers_ ? headers_->DigitColumns() : 0; }
    bool IsMessageAt(std::size_t i) const;
    bool IsUnreadAt(std::size_t i) const;
    std::optional<ListedMark> MarkedAt(std::size_t i) const;
    std::optional<MessageRef> MessageAt(std::size_t i) const;
    std::optional<OutboxRef> WaitingAt(std::size_t i) const;

    // Changes in place that the views learn of (the row noted as changed, the revision moved):
    // a row's kind (its mark), and one of its cells (0 = text). A message row's kind and
    // cells follow its mark and its header.
    void SetKind(std::size_t row, RowKind kind);
    // A message row's mark, and with it its icon; rows of anything else are left.
    void SetMark(std::size_t row, MarkCode mark);
    void SetCell(std::size_t row, std::size_t column, std::string text);
    // The steps its subject is set in (Row::indent).
    void SetIndent(std::size_t row, int indent);
    // Puts `row` in the place of row `i`, held as given; its key counts from the next AddRow.
    void SetRow(std::size_t i, Row row);

    ListingKind kind = ListingKind::None;  // what the rows are, as the last listing set it
    int selected = -1;                     // index into Rows(), -1 none
    // Rows chosen together with it (Shift and Ctrl in the list), ascending; empty when the
    // selected row is the only one. Cleared by a new listing, moved with a new order.
    std::vector<int> chosen;
    // The rows the commands that take several act on: `chosen` with `selected`, ascending.
    std::vector<std::size_t> SelectedRows() const;
    // The selected row read out; none when no row is selected.
    const std::optional<Row> Selected() const;
    bool HasSelection() const {
        return selected >= 0 && static_cast<std::size_t>(selected) < slots_.size();
    }

    // Sorting: rows ordered once by the text of the column; later rows are not kept in order.
    int sortColumn = 0;
    bool sortAscending = true;
    void SortOnce();
    // Puts the rows in this order: `order[i]` is the present index of the row to stand at i,
    // every index once. The selection follows its row.
    void Reorder(const std::vector<std::uint32_t>& order);

    std::uint64_t revision = 0;  // bumped by every change of columns, rows or order
    // Bumped when the rows are replaced or moved (a new listing, new columns, a new order);
    // rows added since keep it, so a view adds them to the ones it shows.
    std::uint64_t generation = 0;
    // The rows [first, end) that may have changed in place since ForgetChanges.
    // Empty when first == end.
    std::pair<std::size_t, std::size_t> ChangedRows() const { return {changedFirst_, changedEnd_}; }
    void ForgetChanges() { changedFirst_ = changedEnd_ = 0; }
    // Every row reads anew, as when the code page their bytes are decoded with changed.
    void ChangedAll() {
        NoteChanged(0, slots_.size());
        ++revision;
    }

  private:
    // A row as the list holds it. A message row of the headers: `at` is its record's offset
    // in the FTI file and its key "#<serial>"; any other row: `at` is its place in others_.
    struct Slot {
        std::uint64_t at = 0;
        std::int32_t area = 0;
        std::uint32_t position = 0;
        std::uint32_t serial = 0;
        std::uint16_t indent = 0;
        MarkCode mark = MarkCode::Unread;
        bool listed = false;  // a message row of the headers
    };
    // The duplicate-key check: an open-addressing table of row indices (index + 1, 0 empty)
    // with a tag of each key's hash, so a listing of 20,000 rows neither copies its keys nor
    // allocates a node per row. Rebuilt from the rows after they moved or may have changed.
    struct KeySlot {
        std::uint32_t row = 0;
        std::uint32_t tag = 0;
    };
    // A listed row's key, written into `buffer`.
    static std::string_view ListedKey(std::uint32_t serial, char (&buffer)[16]);
    // A row's key, a listed row's written into `buffer`.
    std::string_view KeyViewAt(std::size_t row, char (&buffer)[16]) const;
    bool KeyPresent(std::string_view key, std::size_t hash) const;
    void PlaceKey(std::size_t hash, std::uint32_t row);
    void RebuildKeySlots(std::size_t rowsToHold);
    void NoteChanged(std::size_t first, std::size_t end);
    void AddSlotFor(Row row);

    std::vector<Column> columns_;
    std::vector<Slot> slots_;
    std::vector<Row> others_;
    std::shared_ptr<const ListedHeaders> headers_;
    // The rows in the order of their headers, as VisitCells walks them; empty until the next
    // walk after the rows changed.
    mutable std::vector<std::uint32_t> recordOrder_;
    std::uint32_t nextSerial_ = 0;
    std::vector<KeySlot> keySlots_;
    bool keySlotsStale_ = false;
    std::size_t changedFirst_ = 0;
    std::size_t changedEnd_ = 0;
};

// A message a search or a thread command found: its place in its area and its FTI record, so
// the results listing can be built again with the marks of the moment.
struct FoundMessage {
    long area = 0;
    long position = 0;  // from 1, in index order over every index entry of the area
    std::uint64_t ftiOffset = 0;
};

// `Storia`: the keys of the nodes opened, and the place of the node shown among them. Kept by
// the session's opening of nodes and its Back and Forward.
struct History {
    std::vector<std::string> keys;
    int position = -1;
    bool stepping = false;  // `HistoryStep`: Back or Forward is opening the node it reached
};

// What the replies know of `Out` and of the reply packets, kept by the loading and packing of
// reply packets alone.
struct OutboxBookkeeping {
    // The BBS whose waiting messages `Out` holds; empty when `Out` holds no outbox (nothing
    // loaded yet, or packed and cleared). Packing writes only into this BBS's reply packet.
    std::string owner;
    // The BBS whose reply packet could not be loaded into `Out`: nothing is written for it,
    // and its reply packet is not replaced, until a load succeeds or the user replaces it.
    std::string heldFor;
    // The reply packet as this run last loaded or wrote it (path, size, time): only that one
    // is removed when the user deletes the last waiting message, never one put there since.
    std::string replyPacketKnown;
};

// What the Search Results nodes list, kept by the search and the thread commands: the
// caption and, by node key, the messages of the last search or thread command in each packet.
// What one search or thread command found, by the packet file it found it in.
struct ResultSet {
    std::uint64_t serial = 0;  // names the set's node, "<packet>:Search<serial>"
    std::string caption;       // "Search results for 'modem'", "Replies to 'Hi'"
    std::map<std::string, std::vector<FoundMessage>> messages;
    // With the replies a thread command found in the packet, the waiting replies of the
    // outbox that answer the same message: their record numbers in `<id>.upl`, from 1.
    std::map<std::string, std::vector<std::size_t>> waiting;
    bool Holds(const std::string& packet) const {
        return messages.count(packet) > 0 || waiting.count(packet) > 0;
    }
};

// The last few result sets, newest first: each packet's "Search Results" node shows the newest
// that found something in it, and holds a node for each set kept.
struct SearchResults {
    static constexpr std::size_t kKept = 5;
    std::deque<ResultSet> sets;
    std::uint64_t lastSerial = 0;
    // A new set in front; the oldest beyond kKept goes.
    ResultSet& Begin(std::string caption) {
        ResultSet set;
        set.serial = ++lastSerial;
        set.caption = std::move(caption);
        sets.push_front(std::move(set));
        if (sets.size() > kKept) sets.pop_back();
        return sets.front();
    }
    // The set `serial` names, or for 0 the newest that holds the packet; none when gone.
    const ResultSet* Find(const std::string& packet, std::uint64_t serial) const {
        for (const ResultSet& set : sets)
            if (serial == 0 ? set.Holds(packet) : set.serial == serial) return &set;
        return nullptr;
    }
};

// Find in the message: the text looked for and where the next search starts.
struct FindState {
    std::string text;
    std::size_t from = 0;
};

// The whole model of the browser window.
// A column the user sorted a kind of listing by.
struct SortChoice {
    int column = 0;
    bool ascending = true;
};

struct Browser {
    Tree tree;
    ContentsList list;
    // The sort the user chose last for each kind of listing by a click on a column header;
    // every later listing of the kind is sorted so (the window keeps them between runs).
    std::map<ListingKind, SortChoice> sortsByListing;

    std::string contentsCaption = "Contents";  // Label1(1)
    std::string countText;                     // `Primo`: the number of objects listed
    bool countsUnread = false;                 // the count names the listing's unread messages too
    std::string statusText;                    // `Secondo`: what the program is doing or found
    int progress = 0;                          // 0..10
    int progressTenth = 0;                     // last whole tenth shown

    std::string openPacketMarker = kNoPacketMarker;
    // The open packet's large files still being written into Work (reading/unpacked_packet
    // waits for them); made on first use.
    BackgroundUnpacking& Unpacking() const {
        if (!unpackingSlot) unpackingSlot = std::make_shared<BackgroundUnpacking>();
        return *unpackingSlot;
    }
    mutable std::shared_ptr<BackgroundUnpacking> unpackingSlot;
    std::string shownReplyFile;  // the message file of the waiting message shown (`CurMsg`)
    bool replyModified = false;
    bool itemShown = false;
    bool areaConfigChanged = false;
    std::string senderAddress;
    // The packet files of the BBS last listed, each with its size and date: a change of its
    // download folder that leaves them as they are (the program's own reply packet) is no
    // reason to list them again.
    std::string listedPackets;
    // The outbox whose records naming no message file the user was last told of, so each
    // listing of it does not tell again.
    std::string foreignRecordsTold;

    History history;           // the session's
    OutboxBookkeeping outbox;  // the replies'
    SearchResults results;     // navigation's
    FindState find;            // the search in the message shown

    // What the commands' states follow; each state is derived from these when asked.
    CommandFacts commandFacts;
    CommandState State(vm::Command command) const { return CommandStateOf(command, commandFacts); }
    bool Enabled(vm::Command command) const { return State(command).enabled; }
    // The code page items of the Bbs menu by their page: the BBS's own ticked, all of them on
    // under a BBS.
    std::map<std::string, CommandState> codePageItems;

    // The current BBS id: the marker before its first ".".
    std::string CurrentBbsId() const;
    // True when `Work` holds an unpacked packet (the marker is a packet file name).
    bool PacketOpen() const;

    // Sets the progress bar to a whole tenth when it differs from the last one shown.
    // Returns true when it changed (callers then let events run).
    bool SetProgressTenth(int tenth);
    // `Primo` for the rows listed: "N object(s)", and " (U unread)" where the listing counts
    // them, U counted from the rows as they are marked now.
    std::string PlainCountText() const;
};

}  // namespace vm
