/*
 * Carries out the changes and queries of the navigation tree and the contents list, with a few
 * questions about the open packet. The tree is a vector of nodes plus a map from key to position,
 * which has to be rebuilt when positions shift. The list is a vector of slots: a listed slot names
 * a header record whose cells are read on demand, another slot names a row in others_, so
 * reordering moves slots and no texts. The key table and recordOrder_ are derived from the slots
 * and rebuilt late, so code that adds, replaces or moves slots must mark the one stale and clear
 * the other. A listing calls Clear, then SetHeaders, then adds its rows.
 */
#include "model/browser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "formats/blue_wave.h"

namespace vm {

// The counters go up rather than back to 0, so a view that compares them with the numbers it last
// saw cannot take the emptied tree for the one it shows.
void Tree::Clear() {
    nodes_.clear();
    index_.clear();
    selectedKey.clear();
    ++revision;
    ++generation;
}

bool Tree::Add(const std::string& parentKey, const std::string& key, const std::string& text,
               NodeKind kind) {
    // The position stored is the one the node is about to take, so the push must follow directly.
    // A duplicate key stops here, before anything has changed. The parent is not looked up: a
    // caller adds it first, as RemoveChildren counts on that order.
    if (!index_.emplace(key, nodes_.size()).second) return false;
    nodes_.push_back(TreeNode{key, text, kind, parentKey, false});
    ++revision;
    return true;
}

// Collects the keys to remove, starting from the node's own, then drops their nodes in one go.
// With A, B under A and C under B, removing the children of A takes B in because A is in the set,
// then C because B is.
void Tree::RemoveChildren(const std::string& key) {
    std::unordered_set<std::string> doomed{key};
    // Nodes are added after their parents, so one forward pass finds every descendant.
    for (const auto& n : nodes_)
        if (doomed.count(n.parentKey)) doomed.insert(n.key);
    // The node itself was only the seed of the search and stays in the tree.
    doomed.erase(key);
    if (doomed.empty()) return;
    std::erase_if(nodes_, [&](const TreeNode& n) { return doomed.count(n.key) > 0; });
    // Erasing moved the later nodes forward, so the positions in the index no longer hold and are
    // counted afresh.
    index_.clear();
    for (std::size_t i = 0; i < nodes_.size(); ++i) index_.emplace(nodes_[i].key, i);
    // A selection inside the removed branch falls back to the node that remains, so selectedKey
    // does not name a node that is gone.
    if (doomed.count(selectedKey)) selectedKey = key;
    ++revision;
}

const TreeNode* Tree::Find(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

// The pointer leads into nodes_, so adding or removing nodes can leave it dangling. Through it the
// text or the expanded flag may change, but not the key, which index_ would still hold under its
// old value.
TreeNode* Tree::Find(const std::string& key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

const TreeNode* Tree::Parent(const TreeNode& node) const {
    return node.parentKey.empty() ? nullptr : Find(node.parentKey);
}

// Scans the whole node vector, so children come in the order they were added. The pointers last
// only until nodes are next added or removed.
std::vector<const TreeNode*> Tree::Children(const std::string& key) const {
    std::vector<const TreeNode*> out;
    for (const auto& n : nodes_)
        if (n.parentKey == key && !n.key.empty()) out.push_back(&n);
    return out;
}

void Tree::Expand(const std::string& key) {
    // Opening a node already open leaves the revision alone, which spares the views a rebuild for
    // nothing.
    if (auto* n = Find(key); n && !n->expanded) {
        n->expanded = true;
        ++revision;
    }
}

const std::string& Row::Cell(std::size_t column) const {
    // The result is a reference, so a missing cell needs a string that outlives the call. Column 1
    // is sub[0], and a row with two sub-items answers column 3 with this empty string.
    static const std::string empty;
    if (column == 0) return text;
    return column - 1 < sub.size() ? sub[column - 1] : empty;
}

namespace {

std::size_t KeyHash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

std::uint32_t KeyTag(std::size_t hash) {
    // The low bits of the hash already choose the slot, so the tag takes the upper half, which
    // tells apart keys that meet in one slot. The tag is only a quick filter: KeyPresent still
    // compares the keys when tags agree.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32) | 1u;
}

// Above this many rows a list lets its storage go with its rows: the next listing may be
// small, and the program at rest should not hold a million rows' worth.
constexpr std::size_t kKeptCapacity = 4096;

// A row's indent as a slot holds it.
std::uint16_t SlotIndent(int indent) {
    // Clamped before the narrowing, which would otherwise wrap: -1 is held as 0 and 70000 as
    // 65535.
    return static_cast<std::uint16_t>(std::clamp(indent, 0, 0xFFFF));
}

// A message row read out: its key, icon, indent, cells and reference.
Row ListedRow(const ListedHeaders* headers, std::string_view key, std::uint64_t ftiOffset,
              long area, long position, MarkCode mark, int indent) {
    Row row;
    row.key = key;
    row.kind = RowKindOfMark(mark);
    row.largeIcon = 4;
    row.indent = indent;
    // Without headers there is nothing to read cells from, so the row keeps its key, icon, place
    // and mark, and its cells stay empty.
    if (!headers) {
        row.ref = MessageRef{area, position, 0, 0, 0, 0, 0, {}, mark, 0};
        return row;
    }
    std::vector<std::string> cells;
    headers->Cells(ftiOffset, area, cells);
    // Relies on Cells giving at least one cell. The first becomes the row's text and the others
    // its sub-items, moved rather than copied.
    row.text = std::move(cells.front());
    row.sub.assign(std::make_move_iterator(cells.begin() + 1),
                   std::make_move_iterator(cells.end()));
    row.ref = headers->Reference(ftiOffset, area, position, mark);
    return row;
}

template <typename T>
void EmptyVector(std::vector<T>& v) {
    if (v.capacity() > kKeptCapacity)
        std::vector<T>().swap(v);
    else
        v.clear();
}

}  // namespace

const Row ListRows::iterator::operator*() const {
    return list_->RowAt(at_);
}

const Row ListRows::operator[](std::size_t i) const {
    return list_->RowAt(i);
}

const Row ListRows::at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("no such row");
    return list_->RowAt(i);
}

std::size_t ListRows::size() const {
    return list_->Size();
}

void ContentsList::Clear() {
    EmptyVector(recordOrder_);
    EmptyVector(slots_);
    EmptyVector(others_);
    headers_.reset();
    // Serials may start again from 0 because no row with an older "#" key is left to clash with.
    nextSerial_ = 0;
    // The table has at least two slots for each row it was built for, hence twice the row limit:
    // up to 8192 slots are blanked and kept, a larger table is released.
    if (keySlots_.size() > 2 * kKeptCapacity)
        std::vector<KeySlot>().swap(keySlots_);
    else
        std::fill(keySlots_.begin(), keySlots_.end(), KeySlot{});
    keySlotsStale_ = false;
    selected = -1;
    chosen.clear();
    ForgetChanges();
    ++revision;
    ++generation;
}

void ContentsList::SetColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    ++revision;
    ++generation;
}

// Listed slots hold only offsets, so headers exchanged while such rows are in the list would have
// them read from the new ones. That is why this belongs between Clear and the first AddMessageRow.
void ContentsList::SetHeaders(std::shared_ptr<const ListedHeaders> headers) {
    headers_ = std::move(headers);
}

// Keeps a single range around the changes: rows 3 and 10 noted in turn give [3, 11), with the
// untouched rows between them included.
void ContentsList::NoteChanged(std::size_t first, std::size_t end) {
    if (first >= end) return;
    // Equal ends mean that nothing is noted yet. Taking the minimum with the resting 0 would
    // stretch the range back to the first row.
    if (changedFirst_ == changedEnd_) {
        changedFirst_ = first;
        changedEnd_ = end;
    } else {
        changedFirst_ = std::min(changedFirst_, first);
        changedEnd_ = std::max(changedEnd_, end);
    }
}

// Writes the digits backwards from the buffer's end, so serial 207 becomes "#207". The largest
// serial has 10 digits, which with the "#" fits the 16 bytes. The view points into the caller's
// buffer and must not outlive it.
std::string_view ContentsList::ListedKey(std::uint32_t serial, char (&buffer)[16]) {
    char* end = buffer + sizeof buffer;
    char* at = end;
    // The loop body runs before the test so that serial 0 still gets its digit, "#0".
    do {
        *--at = static_cast<char>('0' + serial % 10);
        serial /= 10;
    } while (serial != 0);
    *--at = '#';
    return {at, static_cast<std::size_t>(end - at)};
}

std::string_view ContentsList::KeyViewAt(std::size_t row, char (&buffer)[16]) const {
    const Slot& slot = slots_[row];
    return slot.listed ? ListedKey(slot.serial, buffer) : std::string_view(others_[slot.at].key);
}

// Probes from the key's home slot to the first empty one. The mask needs a table size that is a
// power of two (with 16 slots, hash 35 starts at slot 3), and the loop needs an empty slot to end
// at. Callers therefore build the table first.
bool ContentsList::KeyPresent(std::string_view key, std::size_t hash) const {
    const std::size_t mask = keySlots_.size() - 1;
    const std::uint32_t tag = KeyTag(hash);
    for (std::size_t i = hash & mask; keySlots_[i].row != 0; i = (i + 1) & mask)
        if (char buffer[16];
            keySlots_[i].tag == tag && KeyViewAt(keySlots_[i].row - 1, buffer) == key)
            return true;
    return false;
}

// Does not look for the key itself, so a caller asks KeyPresent first. The row is stored one
// higher because 0 marks an empty slot.
void ContentsList::PlaceKey(std::size_t hash, std::uint32_t row) {
    const std::size_t mask = keySlots_.size() - 1;
    std::size_t i = hash & mask;
    while (keySlots_[i].row != 0) i = (i + 1) & mask;
    keySlots_[i] = {row + 1, KeyTag(hash)};
}

// At most half the slots are taken, so a probe ends after a step or two.
void ContentsList::RebuildKeySlots(std::size_t rowsToHold) {
    // Doubling from 16 keeps the size a power of two for the mask. For 20 rows it goes 16, 32, 64,
    // the first size not below 40.
    std::size_t size = 16;
    while (size < 2 * rowsToHold) size *= 2;
    keySlots_.assign(size, KeySlot{});
    keySlotsStale_ = false;
    // Rows whose keys changed in place may share a key; the first one holds it.
    for (std::size_t r = 0; r < slots_.size(); ++r) {
        char buffer[16];
        const std::string_view key = KeyViewAt(r, buffer);
        const std::size_t hash = KeyHash(key);
        if (!KeyPresent(key, hash)) PlaceKey(hash, static_cast<std::uint32_t>(r));
    }
}

// Any added row makes the cached walk order too short, so it is dropped. The slot takes the number
// the row is about to have in others_, which must therefore be read before the push.
void ContentsList::AddSlotFor(Row row) {
    recordOrder_.clear();
    Slot slot;
    slot.at = others_.size();
    slot.indent = SlotIndent(row.indent);
    slots_.push_back(slot);
    others_.push_back(std::move(row));
}

bool ContentsList::AddRow(Row row) {
    // Rebuilds when one more row would fill over half the table, and asks for room for twice the
    // present rows so that this stays rare. With 8 rows in 16 slots, 2 * 9 exceeds 16, and room
    // for 16 rows gives 32 slots. An empty table fails the test too, so the first row creates one.
    if (keySlotsStale_ || 2 * (slots_.size() + 1) > keySlots_.size())
        RebuildKeySlots(std::max(slots_.size() + 1, 2 * slots_.size()));
    // The hash is taken now because the row, key included, is moved away before PlaceKey needs it.
    const std::size_t hash = KeyHash(row.key);
    if (KeyPresent(row.key, hash)) return false;
    AddSlotFor(std::move(row));
    PlaceKey(hash, static_cast<std::uint32_t>(slots_.size() - 1));
    ++revision;
    return true;
}

void ContentsList::AddNewRow(Row row) {
    AddSlotFor(std::move(row));
    // The key is not entered in the table. The next AddRow rebuilds it once for however many rows
    // came this way.
    keySlotsStale_ = true;
    ++revision;
}

void ContentsList::AddMessageRow(std::uint64_t ftiOffset, long area, long position, MarkCode mark) {
    // A place the slot cannot hold (no door numbers areas so) keeps the row whole.
    if (area < INT32_MIN || area > INT32_MAX || position < 0 || position > UINT32_MAX ||
        !headers_) {
        // The whole row draws its key from the same counter as the listed ones, so the two sorts
        // of message row cannot share a key.
        char buffer[16];
        AddNewRow(ListedRow(headers_.get(), ListedKey(nextSerial_++, buffer), ftiOffset, area,
                            position, mark, 0));
        return;
    }
    recordOrder_.clear();
    Slot slot;
    slot.at = ftiOffset;
    slot.area = static_cast<std::int32_t>(area);
    slot.position = static_cast<std::uint32_t>(position);
    slot.serial = nextSerial_++;
    slot.mark = mark;
    slot.listed = true;
    slots_.push_back(slot);
    keySlotsStale_ = true;
    ++revision;
}

void ContentsList::Reserve(std::size_t n) {
    slots_.reserve(n);
}

const Row ContentsList::RowAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    if (!slot.listed) {
        Row row = others_[slot.at];
        // The slot holds the indent in force: SetIndent and SortOnce change it there and leave the
        // stored row's own value behind.
        row.indent = slot.indent;
        return row;
    }
    char buffer[16];
    return ListedRow(headers_.get(), ListedKey(slot.serial, buffer), slot.at, slot.area,
                     static_cast<long>(slot.position), slot.mark, slot.indent);
}

RowKind ContentsList::KindAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    return slot.listed ? RowKindOfMark(slot.mark) : others_[slot.at].kind;
}

std::string ContentsList::KeyAt(std::size_t i) const {
    char buffer[16];
    return std::string(KeyViewAt(i, buffer));
}

std::string ContentsList::CellAt(std::size_t i, std::size_t column) const {
    const Slot& slot = slots_[i];
    if (!slot.listed) return others_[slot.at].Cell(column);
    return headers_->Cell(slot.at, slot.area, column);
}

void ContentsList::CellsAt(std::size_t i, std::vector<std::string>& cells) const {
    const Slot& slot = slots_[i];
    if (slot.listed) {
        headers_->Cells(slot.at, slot.area, cells);
        return;
    }
    const Row& row = others_[slot.at];
    // The vector is reused between calls, so it is cut or grown to this row's cells; otherwise a
    // shorter row would show the last cells of the one before.
    cells.resize(1 + row.sub.size());
    cells[0] = row.text;
    for (std::size_t c = 0; c < row.sub.size(); ++c) cells[c + 1] = row.sub[c];
}

bool ContentsList::IsMessageAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    return slot.listed || IsMessage(others_[slot.at]);
}

bool ContentsList::IsUnreadAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    return slot.listed ? slot.mark == MarkCode::Unread : IsUnread(others_[slot.at]);
}

std::optional<ListedMark> ContentsList::MarkedAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    if (slot.listed) return ListedMark{slot.area, static_cast<long>(slot.position), slot.mark};
    if (const auto* ref = std::get_if<MessageRef>(&others_[slot.at].ref))
        return ListedMark{ref->area, ref->position, ref->mark};
    return std::nullopt;
}

std::optional<MessageRef> ContentsList::MessageAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    if (!slot.listed) return MessageOf(others_[slot.at]);
    return headers_->Reference(slot.at, slot.area, static_cast<long>(slot.position), slot.mark);
}

std::optional<OutboxRef> ContentsList::WaitingAt(std::size_t i) const {
    const Slot& slot = slots_[i];
    return slot.listed ? std::nullopt : WaitingOf(others_[slot.at]);
}

const std::optional<Row> ContentsList::Selected() const {
    if (!HasSelection()) return std::nullopt;
    return RowAt(static_cast<std::size_t>(selected));
}

void ContentsList::SetKind(std::size_t row, RowKind rowKind) {
    // A listed row's icon is worked out from its mark, so there is no kind to store; SetMark is
    // the way to change it.
    if (row >= slots_.size() || slots_[row].listed) return;
    Row& r = others_[slots_[row].at];
    if (r.kind == rowKind) return;
    r.kind = rowKind;
    NoteChanged(row, row + 1);
    ++revision;
}

void ContentsList::SetMark(std::size_t row, MarkCode mark) {
    if (row >= slots_.size()) return;
    Slot& slot = slots_[row];
    if (slot.listed) {
        if (slot.mark == mark) return;
        slot.mark = mark;
        NoteChanged(row, row + 1);
        ++revision;
        return;
    }
    auto* ref = std::get_if<MessageRef>(&others_[slot.at].ref);
    if (!ref) return;
    // A row held whole keeps mark and icon apart, so both are set here, the icon by SetKind, which
    // also notes the change.
    ref->mark = mark;
    SetKind(row, RowKindOfMark(mark));
}

RowKind RowKindOfMark(MarkCode code) {
    switch (code) {
        case MarkCode::Read:
            return RowKind::ReadMessage;
        case MarkCode::Replied:
            return RowKind::RepliedMessage;
        case MarkCode::Forwarded:
            return RowKind::ForwardedMessage;
        case MarkCode::Unread:
            // Leaves the switch for the return below, which also answers a value outside the
            // enumeration with the unread icon.
            break;
    }
    return RowKind::UnreadMessage;
}

void ContentsList::SetCell(std::size_t row, std::size_t column, std::string text) {
    if (row >= slots_.size() || slots_[row].listed) return;
    Row& r = others_[slots_[row].at];
    if (column == 0) {
        r.text = std::move(text);
    } else {
        // Column n lives in sub[n - 1], so n sub-items are needed. Setting column 3 of a row with
        // one sub-item adds two empty ones and fills the second.
        if (r.sub.size() < column) r.sub.resize(column);
        r.sub[column - 1] = std::move(text);
    }
    NoteChanged(row, row + 1);
    ++revision;
}

void ContentsList::SetIndent(std::size_t row, int indent) {
    if (row >= slots_.size()) return;
    const std::uint16_t value = SlotIndent(indent);
    // Compared after clamping, so asking for 70000 when 65535 is held counts as no change.
    if (slots_[row].indent == value) return;
    slots_[row].indent = value;
    NoteChanged(row, row + 1);
    ++revision;
}

void ContentsList::SetRow(std::size_t i, Row row) {
    if (i >= slots_.size()) return;
    // The walk order sorts by whether a slot is listed and where it points, and both may change
    // here.
    recordOrder_.clear();
    Slot& slot = slots_[i];
    slot.indent = SlotIndent(row.indent);
    if (slot.listed) {
        // From here on `at` is a place in others_ and no longer a file offset, so the flag and the
        // number have to change together.
        slot.listed = false;
        slot.at = others_.size();
        others_.push_back(std::move(row));
    } else {
        others_[slot.at] = std::move(row);
    }
    // The new key may differ from the one in the table, or even equal another row's. The rebuild
    // copes with both.
    keySlotsStale_ = true;
    NoteChanged(i, i + 1);
    ++revision;
}

// The vector handed to `visit` is reused for the next row, so the callee copies what it keeps. It
// must not add, replace or reorder rows: that clears recordOrder_, which the walk is reading.
void ContentsList::VisitCells(
    const std::function<void(std::size_t, const std::vector<std::string>&)>& visit,
    std::uint32_t wanted) const {
    // Headers closer than this to the one before are read with it, the bytes between too.
    constexpr std::uint64_t kGap = 4096;
    const std::size_t n = slots_.size();
    // Code that changes the rows empties the order, so a size equal to the row count means it
    // still holds.
    if (recordOrder_.size() != n) {
        recordOrder_.resize(n);
        for (std::size_t i = 0; i < n; ++i) recordOrder_[i] = static_cast<std::uint32_t>(i);
        // Rows held whole come first, in list order, then the listed ones by offset. After the
        // first listed row only listed ones follow, so the offset differences below compare like
        // with like and cannot go negative.
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            const Slot& x = slots_[a];
            const Slot& y = slots_[b];
            if (x.listed != y.listed) return !x.listed;
            return x.listed ? x.at < y.at : a < b;
        };
        // A listing often still stands in file order; one linear check then saves the sort.
        if (!std::is_sorted(recordOrder_.begin(), recordOrder_.end(), before))
            std::sort(recordOrder_.begin(), recordOrder_.end(), before);
    }
    const std::vector<std::uint32_t>& order = recordOrder_;
    std::vector<std::string> cells;
    std::size_t covered = 0;  // the walk's first row past the last read
    std::uint64_t readUpTo = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Slot& slot = slots_[order[j]];
        if (!slot.listed) {
            CellsAt(order[j], cells);
            visit(order[j], cells);
            continue;
        }
        // Starts a new group of records to be read together. It grows while the next record begins
        // within 4096 bytes of the one before and the whole span stays within kLongestRead.
        // Offsets 0, 1000 and 9000 give a group of the first two, if the span allows, since 8000
        // is over the gap.
        if (j >= covered) {
            std::size_t last = j;
            while (last + 1 < n) {
                const Slot& next = slots_[order[last + 1]];
                if (next.at - slots_[order[last]].at > kGap ||
                    next.at + kFtiRecordSize - slot.at > ListedHeaders::kLongestRead)
                    break;
                ++last;
            }
            covered = last + 1;
            readUpTo = slots_[order[last]].at + kFtiRecordSize;
        }
        // Each row of a group passes the same end, so the headers can fetch the span at its first
        // row and serve the later ones from it.
        headers_->Cells(slot.at, slot.area, cells, readUpTo, wanted);
        visit(order[j], cells);
    }
}

void ContentsList::SortOnce() {
    // Rows are sorted as indices and moved once into their places. Each index carries its
    // cell's first sixteen bytes as two numbers and its length, so a comparison reaches the
    // cell's text only for two long cells that begin alike. The index breaks ties, which
    // keeps equal cells in their order as a stable sort would.
    struct SortItem {
        std::uint64_t head[2];
        std::uint64_t text;  // the cell's place in `texts`
        std::uint32_t size;
        std::uint32_t row;
    };
    constexpr std::size_t kHead = sizeof(SortItem::head);
    const auto col = static_cast<std::size_t>(std::max(0, sortColumn));
    std::vector<SortItem> items(slots_.size());
    std::string texts;
    VisitCells(
        [&](std::size_t i, const std::vector<std::string>& cells) {
            const std::string_view cell = col < cells.size() ? std::string_view(cells[col]) : "";
            SortItem& item = items[i];
            // Packs the bytes with the first one highest, so comparing the numbers compares the
            // bytes as unsigned: "ab" becomes 0x6162 followed by six zero bytes. A 14-digit date
            // fits in the head whole and needs no text comparison.
            for (std::size_t b = 0; b < kHead; ++b)
                item.head[b / 8] = item.head[b / 8] << 8 |
                                   (b < cell.size() ? static_cast<unsigned char>(cell[b]) : 0u);
            item.size = static_cast<std::uint32_t>(std::min<std::size_t>(cell.size(), UINT32_MAX));
            item.text = texts.size();
            // Only the texts longer than their heads are ever read again.
            if (cell.size() > kHead) texts.append(cell.substr(0, item.size));
            item.row = static_cast<std::uint32_t>(i);
        },
        // Only the sort column's cell of a message row is made.
        col < 32 ? 1u << col : 0u);
    // Zero bytes fill a head past its cell's end, and a zero is below every other byte, so
    // heads that differ order their cells as the whole texts do; equal heads of cells that
    // fit in them leave the shorter one first, as "ab" comes before "ab\0".
    const std::string_view all(texts);
    // The view it captures is taken only after the walk has ended, since `texts` may move its
    // storage while it grows.
    auto order = [all](const SortItem& x, const SortItem& y) -> int {
        if (x.head[0] != y.head[0]) return x.head[0] < y.head[0] ? -1 : 1;
        if (x.head[1] != y.head[1]) return x.head[1] < y.head[1] ? -1 : 1;
        // With equal heads and at least one cell that fits in its head, the length decides: a cell
        // of 16 bytes comes before one of 20 that starts with the same 16.
        if (x.size <= kHead || y.size <= kHead)
            return x.size == y.size ? 0 : x.size < y.size ? -1 : 1;
        const int c = all.substr(x.text, x.size).compare(all.substr(y.text, y.size));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        const int c = order(a, b);
        if (c != 0) return sortAscending ? c < 0 : c > 0;
        // Not reversed for a descending sort, so equal cells keep their list order in both
        // directions.
        return a.row < b.row;
    });
    std::vector<std::uint32_t> placed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) placed[i] = items[i].row;
    Reorder(placed);
    // Thread steps mean nothing in a column's order. Written without noting changes, because
    // Reorder has just moved the generation and views take the rows afresh.
    for (Slot& slot : slots_) slot.indent = 0;
}

// Moves the slots alone, so the rows in others_ stay where they are. An order of {2, 0, 1} puts
// old row 2 first and gives placeOf {1, 2, 0}, by which a chosen row 0 becomes row 1.
void ContentsList::Reorder(const std::vector<std::uint32_t>& order) {
    recordOrder_.clear();
    std::vector<Slot> sorted;
    sorted.reserve(slots_.size());
    int nowSelected = -1;
    std::vector<int> placeOf(slots_.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == selected) nowSelected = static_cast<int>(i);
        if (order[i] < placeOf.size()) placeOf[order[i]] = static_cast<int>(i);
        sorted.push_back(slots_[order[i]]);
    }
    slots_.swap(sorted);
    // A selection of -1, or one past the last row, matched nothing in the loop and is left as it
    // was.
    if (selected >= 0 && static_cast<std::size_t>(selected) < slots_.size()) selected = nowSelected;
    // The rows chosen together move with their rows.
    std::vector<int> nowChosen;
    for (int c : chosen)
        if (c >= 0 && static_cast<std::size_t>(c) < placeOf.size() && placeOf[c] >= 0)
            nowChosen.push_back(placeOf[c]);
    // `chosen` is promised ascending, and SelectedRows drops an index that is not above the one
    // before it.
    std::sort(nowChosen.begin(), nowChosen.end());
    chosen.swap(nowChosen);
    // The key table names rows by index, and those have just changed.
    keySlotsStale_ = true;
    // The noted range speaks of the old places; the new generation tells the views to start over
    // anyway.
    ForgetChanges();
    ++revision;
    ++generation;
}

// With `chosen` {2, 5} and row 3 selected the result is {2, 3, 5}. Indices outside the list are
// skipped, as `chosen` is a public field and may lag behind the rows.
std::vector<std::size_t> ContentsList::SelectedRows() const {
    std::vector<std::size_t> rows;
    bool hasSelected = false;
    for (int c : chosen) {
        if (c < 0 || static_cast<std::size_t>(c) >= slots_.size()) continue;
        // Lets through only an index above the last one kept, so duplicates fall out and the
        // result is ascending for the search below.
        if (!rows.empty() && rows.back() >= static_cast<std::size_t>(c)) continue;
        rows.push_back(static_cast<std::size_t>(c));
        hasSelected = hasSelected || c == selected;
    }
    if (!hasSelected && HasSelection())
        rows.insert(std::lower_bound(rows.begin(), rows.end(), static_cast<std::size_t>(selected)),
                    static_cast<std::size_t>(selected));
    return rows;
}

std::string Browser::CurrentBbsId() const {
    return BbsIdOfFileName(openPacketMarker);
}

// Only `s` is lowered, so `tail` must be given in lower case. Letters outside A to Z are compared
// as they are.
static bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i]) return false;
    }
    return true;
}

// A marker ending in "mik", in either case, does not count as an open packet even though it is
// set.
bool Browser::PacketOpen() const {
    return openPacketMarker != kNoPacketMarker && !EndsWithNoCase(openPacketMarker, "mik");
}

std::string Browser::PlainCountText() const {
    std::string text = std::to_string(list.Size()) + " object(s)";
    if (!countsUnread) return text;
    long unread = 0;
    // Adds the bool as 0 or 1. IsUnreadAt looks at the mark alone, so counting a long listing
    // reads no headers.
    for (std::size_t i = 0; i < list.Size(); ++i) unread += list.IsUnreadAt(i);
    return text + " (" + std::to_string(unread) + " unread)";
}

bool Browser::SetProgressTenth(int tenth) {
    // Clamped before the comparison, so 12 while 10 is shown changes nothing and returns false.
    tenth = std::clamp(tenth, 0, 10);
    if (tenth == progressTenth) return false;
    progressTenth = tenth;
    progress = tenth;
    return true;
}

// Climbs from the node itself and stops at the first BBS. Past the root Parent gives null, which
// ends the walk with an empty id.
std::string BbsIdOf(const Tree& tree, const TreeNode& node) {
    for (const TreeNode* n = &node; n; n = tree.Parent(*n))
        if (n->kind == NodeKind::Bbs) return n->key;
    return {};
}

std::string PacketKeyOf(const Tree& tree, const TreeNode& node) {
    for (const TreeNode* n = &node; n; n = tree.Parent(*n))
        if (n->kind == NodeKind::Packet) return n->key;
    return {};
}

void ResetTree(Tree& tree) {
    tree.Clear();
    tree.Add("", kRootKey, "My Computer", NodeKind::Computer);
    // Set after Clear, which empties the selection.
    tree.selectedKey = kRootKey;
}

// Returns string literals, so the pointer stays valid for the whole run. A value outside the
// enumeration reaches the last line and reads as "None".
const char* ListingKindName(ListingKind kind) {
    switch (kind) {
        case ListingKind::None:
            return "None";
        case ListingKind::Bbses:
            return "Bbses";
        case ListingKind::Packets:
            return "Packets";
        case ListingKind::Areas:
            return "Areas";
        case ListingKind::AreaMessages:
            return "AreaMessages";
        case ListingKind::Personal:
            return "Personal";
        case ListingKind::SearchResults:
            return "SearchResults";
        case ListingKind::NewFiles:
            return "NewFiles";
        case ListingKind::Bulletins:
            return "Bulletins";
        case ListingKind::Outbox:
            return "Outbox";
        case ListingKind::AddressBook:
            return "AddressBook";
        case ListingKind::AreaConfig:
            return "AreaConfig";
    }
    return "None";
}

}  // namespace vm
