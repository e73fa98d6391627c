#include "shell/tree_model.h"

#include <unordered_map>

#include "formats/code_page.h"
#include "shell/icons.h"

namespace vm::shell {

TreeModel::TreeModel(vm::Tree& tree, const char* const* codePage, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), codePage_(codePage) {}

bool TreeModel::Sync() {
    if (tree_.revision == revision_) return false;
    beginResetModel();
    revision_ = tree_.revision;
    entries_.clear();
    roots_.clear();
    std::unordered_map<std::string, int> byKey;
    const auto& nodes = tree_.Nodes();
    entries_.reserve(nodes.size());
    for (const auto& node : nodes) {
        Entry e{node.key,  QString::fromStdString(vm::DecodeText(node.text, *codePage_)),
                node.kind, node.expanded,
                -1,        0,
                {}};
        const int self = static_cast<int>(entries_.size());
        if (auto it = byKey.find(node.parentKey); !node.parentKey.empty() && it != byKey.end()) {
            e.parent = it->second;
            e.row = static_cast<int>(entries_[it->second].children.size());
            entries_[it->second].children.push_back(self);
        } else {
            e.row = static_cast<int>(roots_.size());
            roots_.push_back(self);
        }
        byKey.emplace(node.key, self);
        entries_.push_back(std::move(e));
    }
    endResetModel();
    return true;
}

QModelIndex TreeModel::IndexOfKey(const std::string& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key)
            return createIndex(entries_[i].row, 0, static_cast<quintptr>(i));
    return {};
}

std::string TreeModel::KeyOf(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= entries_.size()) return {};
    return entries_[index.internalId()].key;
}

void TreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid() || index.internalId() >= entries_.size()) return;
    Entry& e = entries_[index.internalId()];
    e.expanded = expanded;
    // Written straight into the node: a view state, not a change of the tree's structure.
    if (auto* node = tree_.Find(e.key)) node->expanded = expanded;
}

std::vector<QModelIndex> TreeModel::ExpandedIndexes() const {
    std::vector<QModelIndex> out;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].expanded)
            out.push_back(createIndex(entries_[i].row, 0, static_cast<quintptr>(i)));
    return out;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const std::vector<int>* list = &roots_;
    if (parent.isValid()) {
        if (parent.internalId() >= entries_.size()) return {};
        list = &entries_[parent.internalId()].children;
    }
    if (static_cast<std::size_t>(row) >= list->size()) return {};
    return createIndex(row, 0, static_cast<quintptr>((*list)[row]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() >= entries_.size()) return {};
    const int p = entries_[child.internalId()].parent;
    if (p < 0) return {};
    return createIndex(entries_[p].row, 0, static_cast<quintptr>(p));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(roots_.size());
    if (parent.column() != 0 || parent.internalId() >= entries_.size()) return 0;
    return static_cast<int>(entries_[parent.internalId()].children.size());
}

int TreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.internalId() >= entries_.size()) return {};
    const Entry& e = entries_[index.internalId()];
    switch (role) {
        case Qt::DisplayRole:
            return e.text;
        case Qt::DecorationRole:
            return NodeIcon(e.kind);
        default:
            return {};
    }
}

}  // namespace vm::shell
