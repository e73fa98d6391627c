#include "model/browser.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace vm {

void Tree::Clear() {
    nodes_.clear();
    selectedKey.clear();
    ++revision;
}

bool Tree::Add(const std::string& parentKey, const std::string& key, const std::string& text,
               NodeKind kind) {
    if (Find(key)) return false;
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
    if (doomed.count(selectedKey)) selectedKey = key;
    ++revision;
}

const TreeNode* Tree::Find(const std::string& key) const {
    for (const auto& n : nodes_)
        if (n.key == key) return &n;
    return nullptr;
}

TreeNode* Tree::Find(const std::string& key) {
    for (auto& n : nodes_)
        if (n.key == key) return &n;
    return nullptr;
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
    ++revision;
}

void ContentsList::SetColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    ++revision;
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

void ContentsList::Reserve(std::size_t n) {
    rows_.reserve(n);
    if (keySlotsStale_ || 2 * n > keySlots_.size()) RebuildKeySlots(n);
}

const Row* ContentsList::Selected() const {
    return selected >= 0 && static_cast<std::size_t>(selected) < rows_.size() ? &rows_[selected]
                                                                                : nullptr;
}

Row* ContentsList::Selected() {
    return selected >= 0 && static_cast<std::size_t>(selected) < rows_.size() ? &rows_[selected]
                                                                                : nullptr;
}

void ContentsList::SortOnce() {
    // Rows are sorted as indices and moved once into their places: a listing of 20,000 rows
    // would otherwise move every row (key, cells and all) at each step of the merge. Each
    // index carries its cell's first eight bytes as a number, so most comparisons settle
    // without reaching the row or its text; the index breaks ties, which keeps equal cells in
    // their order as a stable sort would.
    struct SortItem {
        std::uint64_t head;
        std::string_view cell;
        std::uint32_t row;
    };
    const auto col = static_cast<std::size_t>(std::max(0, sortColumn));
    std::vector<SortItem> items(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::string& cell = rows_[i].Cell(col);
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < cell.size() ? static_cast<unsigned char>(cell[b]) : 0u);
        items[i] = {head, cell, static_cast<std::uint32_t>(i)};
    }
    auto before = [](const SortItem& x, const SortItem& y) {
        if (x.head != y.head) return x.head < y.head;
        return x.cell < y.cell;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (before(a, b)) return sortAscending;
        if (before(b, a)) return !sortAscending;
        return a.row < b.row;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int nowSelected = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (static_cast<int>(items[i].row) == selected) nowSelected = static_cast<int>(i);
        sorted.push_back(std::move(rows_[items[i].row]));
    }
    rows_.swap(sorted);
    if (selected >= 0 && static_cast<std::size_t>(selected) < rows_.size()) selected = nowSelected;
    keySlotsStale_ = true;
    ++revision;
}

bool Browser::Enabled(const std::string& name) const {
    auto it = commands.find(name);
    return it == commands.end() ? true : it->second.enabled;
}

std::string Browser::CurrentBbsId() const {
    return openPacketMarker.substr(0, openPacketMarker.find('.'));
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
    return openPacketMarker != "CurPacket" && !EndsWithNoCase(openPacketMarker, "mik");
}

bool Browser::SetProgressTenth(int tenth) {
    tenth = std::clamp(tenth, 0, 10);
    if (tenth == progressTenth) return false;
    progressTenth = tenth;
    progress = tenth;
    return true;
}

}  // namespace vm
