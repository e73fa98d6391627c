#include "model/browser.h"

#include <algorithm>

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

void ContentsList::Clear() {
    rows_.clear();
    keys_.clear();
    selected = -1;
    ++revision;
}

void ContentsList::SetColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    ++revision;
}

bool ContentsList::AddRow(Row row) {
    if (!keys_.insert(row.key).second) return false;
    rows_.push_back(std::move(row));
    ++revision;
    return true;
}

void ContentsList::Reserve(std::size_t n) {
    rows_.reserve(n);
    keys_.reserve(n);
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
    // would otherwise move every row (key, cells and all) at each step of the merge.
    const auto col = static_cast<std::size_t>(std::max(0, sortColumn));
    std::vector<std::uint32_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string& x = rows_[a].Cell(col);
        const std::string& y = rows_[b].Cell(col);
        return sortAscending ? x < y : y < x;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int nowSelected = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == selected) nowSelected = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_.swap(sorted);
    if (selected >= 0 && static_cast<std::size_t>(selected) < rows_.size()) selected = nowSelected;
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
