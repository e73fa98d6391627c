#include "model/browser.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace vm {

void Tree::Clear() {
    nodes_.clear();
    index_.clear();
    selectedKey.clear();
    ++revision;
    ++generation;
}

bool Tree::Add(const std::string& parentKey, const std::string& key, const std::string& text,
               NodeKind kind) {
    if (!index_.emplace(key, nodes_.size()).second) return false;
    nodes_.push_back(TreeNode{key, text, kind, parentKey, false});
    ++revision;
    return true;
}

void Tree::RemoveChildren(const std::string& key) {
    std::unordered_set<std::string> doomed{key};
    // Nodes are added after their parents, so one forward pass finds every descendant.
    for (const auto& n : nodes_)
        if (doomed.count(n.parentKey)) doomed.insert(n.key);
    doomed.erase(key);
    if (doomed.empty()) return;
    std::erase_if(nodes_, [&](const TreeNode& n) { return doomed.count(n.key) > 0; });
    index_.clear();
    for (std::size_t i = 0; i < nodes_.size(); ++i) index_.emplace(nodes_[i].key, i);
    if (doomed.count(selectedKey)) selectedKey = key;
    ++revision;
}

const TreeNode* Tree::Find(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

TreeNode* Tree::Find(const std::string& key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

const TreeNode* Tree::Parent(const TreeNode& node) const {
    return node.parentKey.empty() ? nullptr : Find(node.parentKey);
}

std::vector<const TreeNode*> Tree::Children(const std::string& key) const {
    std::vector<const TreeNode*> out;
    for (const auto& n : nodes_)
        if (n.parentKey == key && !n.key.empty()) out.push_back(&n);
    return out;
}

void Tree::Expand(const std::string& key) {
    if (auto* n = Find(key); n && !n->expanded) {
        n->expanded = true;
        ++revision;
    }
}

const std::string& Row::Cell(std::size_t column) const {
    static const std::string empty;
    if (column == 0) return text;
    return column - 1 < sub.size() ? sub[column - 1] : empty;
}

namespace {

std::size_t KeyHash(const std::string& key) {
    return std::hash<std::string_view>{}(key);
}

std::uint32_t KeyTag(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32) | 1u;
}

}  // namespace

void ContentsList::Clear() {
    rows_.clear();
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

void ContentsList::NoteChanged(std::size_t first, std::size_t end) {
    if (first >= end) return;
    if (changedFirst_ == changedEnd_) {
        changedFirst_ = first;
        changedEnd_ = end;
    } else {
        changedFirst_ = std::min(changedFirst_, first);
        changedEnd_ = std::max(changedEnd_, end);
    }
}

bool ContentsList::KeyPresent(const std::string& key, std::size_t hash) const {
    const std::size_t mask = keySlots_.size() - 1;
    const std::uint32_t tag = KeyTag(hash);
    for (std::size_t i = hash & mask; keySlots_[i].row != 0; i = (i + 1) & mask)
        if (keySlots_[i].tag == tag && rows_[keySlots_[i].row - 1].key == key) return true;
    return false;
}

void ContentsList::PlaceKey(std::size_t hash, std::uint32_t row) {
    const std::size_t mask = keySlots_.size() - 1;
    std::size_t i = hash & mask;
    while (keySlots_[i].row != 0) i = (i + 1) & mask;
    keySlots_[i] = {row + 1, KeyTag(hash)};
}

// At most half the slots are taken, so a probe ends after a step or two.
void ContentsList::RebuildKeySlots(std::size_t rowsToHold) {
    std::size_t size = 16;
    while (size < 2 * rowsToHold) size *= 2;
    keySlots_.assign(size, KeySlot{});
    keySlotsStale_ = false;
    // Rows changed through MutableRows may share a key; the first one holds it.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const std::size_t hash = KeyHash(rows_[r].key);
        if (!KeyPresent(rows_[r].key, hash)) PlaceKey(hash, static_cast<std::uint32_t>(r));
    }
}

bool ContentsList::AddRow(Row row) {
    if (keySlotsStale_ || 2 * (rows_.size() + 1) > keySlots_.size())
        RebuildKeySlots(std::max(rows_.size() + 1, 2 * rows_.size()));
    const std::size_t hash = KeyHash(row.key);
    if (KeyPresent(row.key, hash)) return false;
    rows_.push_back(std::move(row));
    PlaceKey(hash, static_cast<std::uint32_t>(rows_.size() - 1));
    ++revision;
    return true;
}

void ContentsList::AddNewRow(Row row) {
    rows_.push_back(std::move(row));
    keySlotsStale_ = true;
    ++revision;
}

void ContentsList::Reserve(std::size_t n) {
    rows_.reserve(n);
}

const Row* ContentsList::Selected() const {
    return selected >= 0 && static_cast<std::size_t>(selected) < rows_.size() ? &rows_[selected]
                                                                              : nullptr;
}

void ContentsList::SetKind(std::size_t row, RowKind rowKind) {
    if (row >= rows_.size() || rows_[row].kind == rowKind) return;
    rows_[row].kind = rowKind;
    NoteChanged(row, row + 1);
    ++revision;
}

void ContentsList::SetMark(std::size_t row, MarkCode mark) {
    if (row >= rows_.size()) return;
    auto* ref = std::get_if<MessageRef>(&rows_[row].ref);
    if (!ref) return;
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
            break;
    }
    return RowKind::UnreadMessage;
}

void ContentsList::SetCell(std::size_t row, std::size_t column, std::string text) {
    if (row >= rows_.size()) return;
    Row& r = rows_[row];
    if (column == 0) {
        r.text = std::move(text);
    } else {
        if (r.sub.size() < column) r.sub.resize(column);
        r.sub[column - 1] = std::move(text);
    }
    NoteChanged(row, row + 1);
    ++revision;
}

Row* ContentsList::Selected() {
    if (selected >= 0 && static_cast<std::size_t>(selected) < rows_.size())
        NoteChanged(static_cast<std::size_t>(selected), static_cast<std::size_t>(selected) + 1);
    return selected >= 0 && static_cast<std::size_t>(selected) < rows_.size() ? &rows_[selected]
                                                                              : nullptr;
}

void ContentsList::SortOnce() {
    // Rows are sorted as indices and moved once into their places: a listing of 20,000 rows
    // would otherwise move every row (key, cells and all) at each step of the merge. Each
    // index carries its cell's first sixteen bytes as two numbers and its length, so a
    // comparison reaches the cell's text only for two long cells that begin alike: the texts
    // lie all over the heap, and fetching them was most of the sort. The index breaks ties,
    // which keeps equal cells in their order as a stable sort would.
    struct SortItem {
        std::uint64_t head[2];
        const char* text;
        std::uint32_t size;
        std::uint32_t row;
    };
    constexpr std::size_t kHead = sizeof(SortItem::head);
    const auto col = static_cast<std::size_t>(std::max(0, sortColumn));
    std::vector<SortItem> items(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::string& cell = rows_[i].Cell(col);
        SortItem& item = items[i];
        for (std::size_t b = 0; b < kHead; ++b)
            item.head[b / 8] = item.head[b / 8] << 8 |
                               (b < cell.size() ? static_cast<unsigned char>(cell[b]) : 0u);
        item.text = cell.data();
        item.size = static_cast<std::uint32_t>(std::min<std::size_t>(cell.size(), UINT32_MAX));
        item.row = static_cast<std::uint32_t>(i);
    }
    // Zero bytes fill a head past its cell's end, and a zero is below every other byte, so
    // heads that differ order their cells as the whole texts do; equal heads of cells that
    // fit in them leave the shorter one first, as "ab" comes before "ab\0".
    auto order = [](const SortItem& x, const SortItem& y) -> int {
        if (x.head[0] != y.head[0]) return x.head[0] < y.head[0] ? -1 : 1;
        if (x.head[1] != y.head[1]) return x.head[1] < y.head[1] ? -1 : 1;
        if (x.size <= kHead || y.size <= kHead)
            return x.size == y.size ? 0 : x.size < y.size ? -1 : 1;
        const int c = std::string_view(x.text, x.size).compare(std::string_view(y.text, y.size));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        const int c = order(a, b);
        if (c != 0) return sortAscending ? c < 0 : c > 0;
        return a.row < b.row;
    });
    std::vector<std::uint32_t> placed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) placed[i] = items[i].row;
    Reorder(placed);
    for (Row& row : rows_) row.indent = 0;
}

void ContentsList::Reorder(const std::vector<std::uint32_t>& order) {
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int nowSelected = -1;
    std::vector<int> placeOf(rows_.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == selected) nowSelected = static_cast<int>(i);
        if (order[i] < placeOf.size()) placeOf[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_.swap(sorted);
    if (selected >= 0 && static_cast<std::size_t>(selected) < rows_.size()) selected = nowSelected;
    // The rows chosen together move with their rows.
    std::vector<int> nowChosen;
    for (int c : chosen)
        if (c >= 0 && static_cast<std::size_t>(c) < placeOf.size() && placeOf[c] >= 0)
            nowChosen.push_back(placeOf[c]);
    std::sort(nowChosen.begin(), nowChosen.end());
    chosen.swap(nowChosen);
    keySlotsStale_ = true;
    ForgetChanges();
    ++revision;
    ++generation;
}

std::vector<std::size_t> ContentsList::SelectedRows() const {
    std::vector<std::size_t> rows;
    bool hasSelected = false;
    for (int c : chosen) {
        if (c < 0 || static_cast<std::size_t>(c) >= rows_.size()) continue;
        if (!rows.empty() && rows.back() >= static_cast<std::size_t>(c)) continue;
        rows.push_back(static_cast<std::size_t>(c));
        hasSelected = hasSelected || c == selected;
    }
    if (!hasSelected && selected >= 0 && static_cast<std::size_t>(selected) < rows_.size())
        rows.insert(std::lower_bound(rows.begin(), rows.end(), static_cast<std::size_t>(selected)),
                    static_cast<std::size_t>(selected));
    return rows;
}

std::string Browser::CurrentBbsId() const {
    return BbsIdOfFileName(openPacketMarker);
}

static bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i]) return false;
    }
    return true;
}

bool Browser::PacketOpen() const {
    return openPacketMarker != kNoPacketMarker && !EndsWithNoCase(openPacketMarker, "mik");
}

std::string Browser::PlainCountText() const {
    std::string text = std::to_string(list.Size()) + " object(s)";
    if (!countsUnread) return text;
    long unread = 0;
    for (const Row& row : list.Rows()) unread += IsUnread(row);
    return text + " (" + std::to_string(unread) + " unread)";
}

bool Browser::SetProgressTenth(int tenth) {
    tenth = std::clamp(tenth, 0, 10);
    if (tenth == progressTenth) return false;
    progressTenth = tenth;
    progress = tenth;
    return true;
}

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
    tree.selectedKey = kRootKey;
}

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
