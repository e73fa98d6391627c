/*
 * Mirrors the core's flat node list as a Qt item model and turns each difference into row signals.
 * An entry's position in entries_ is its id, which travels in every QModelIndex as the internal
 * id. Sync groups the core's nodes by parent, then either resets the model or runs three passes:
 * look for moved nodes, remove, then update and add. The view's queries read entries_ and roots_
 * alone, so a change in the core shows only after Sync.
 */
#include "shell/tree_model.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "formats/code_page.h"
#include "shell/icons.h"

namespace vm::shell {

TreeModel::TreeModel(vm::Tree& tree, const char* const* codePage, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), codePage_(codePage) {}

// The core's nodes by the parent the view shows them under: a node whose parent is not
// (yet) in the tree when it comes stands at the top.
struct TreeModel::Grouped {
    std::vector<const vm::TreeNode*> roots;
    std::unordered_map<std::string, std::vector<const vm::TreeNode*>> children;

    // Groups in one pass: a parent counts only when its key came earlier in the list. For nodes a,
    // c (parent b), b (parent a), c becomes a root and b goes under a. The pointers lead into the
    // tree's own nodes, so a Grouped must not outlive a change of the tree.
    explicit Grouped(const vm::Tree& tree) {
        std::unordered_set<std::string> seen;
        for (const auto& node : tree.Nodes()) {
            if (!node.parentKey.empty() && seen.count(node.parentKey))
                children[node.parentKey].push_back(&node);
            else
                roots.push_back(&node);
            seen.insert(node.key);
        }
    }
    const std::vector<const vm::TreeNode*>& Of(const std::string* key) const {
        static const std::vector<const vm::TreeNode*> none;
        if (!key) return roots;
        const auto it = children.find(*key);
        return it == children.end() ? none : it->second;
    }
};

// The id is the entry's position, so entries are only appended until a rebuild clears them all.
// The caller must link the id into its parent's children or into roots_.
int TreeModel::AddEntry(const vm::TreeNode& node, int parent, int row) {
    const int self = static_cast<int>(entries_.size());
    entries_.push_back(Entry{node.key,
                             QString::fromStdString(vm::DecodeText(node.text, *codePage_)),
                             node.kind,
                             node.expanded,
                             parent,
                             row,
                             {},
                             true});
    ids_[node.key] = self;
    return self;
}

int TreeModel::AddSubtree(const vm::TreeNode& node, int parent, int row, const Grouped& grouped) {
    const int self = AddEntry(node, parent, row);
    for (const vm::TreeNode* child : grouped.Of(&node.key)) {
        // The recursion appends to entries_ and may move its storage, so the entry is looked up
        // again by id, not held by reference. The child's row is the number of siblings linked so
        // far.
        const int c =
            AddSubtree(*child, self, static_cast<int>(entries_[self].children.size()), grouped);
        entries_[self].children.push_back(c);
    }
    return self;
}

// Takes the whole subtree out of use but does not unlink `id` from its parent's list; Sync erases
// that range itself.
void TreeModel::Drop(int id) {
    Entry& e = entries_[id];
    e.alive = false;
    ids_.erase(e.key);
    for (int c : e.children) Drop(c);
    e.children.clear();
}

// The reference into an entry holds only until entries_ grows, so fetch it anew after AddSubtree.
std::vector<int>& TreeModel::ChildrenOf(int id) {
    return id < 0 ? roots_ : entries_[id].children;
}

QModelIndex TreeModel::IndexOfId(int id) const {
    return id < 0 ? QModelIndex() : createIndex(entries_[id].row, 0, static_cast<quintptr>(id));
}

bool TreeModel::Sync() {
    if (tree_.revision == revision_) return false;
    revision_ = tree_.revision;
    const Grouped grouped(tree_);
    auto rebuild = [&] {
        beginResetModel();
        generation_ = tree_.generation;
        entries_.clear();
        roots_.clear();
        ids_.clear();
        entries_.reserve(tree_.Nodes().size());
        for (const vm::TreeNode* node : grouped.roots)
            roots_.push_back(AddSubtree(*node, -1, static_cast<int>(roots_.size()), grouped));
        endResetModel();
        return true;
    };
    if (tree_.generation != generation_) return rebuild();

    // The nodes each parent keeps stand in the order they had: the ones that went are removed
    // first, all over the tree, so a node that moved is never in two places at once; then
    // the ones that came are added after them.
    auto walk = [&](auto&& visit) {
        std::deque<int> parents{-1};
        while (!parents.empty()) {
            const int p = parents.front();
            parents.pop_front();
            if (p >= 0 && !entries_[p].alive) continue;
            visit(p);
            for (int c : ChildrenOf(p)) parents.push_back(c);
        }
    };
    // Marks the children to keep by matching both lists in order. With A, B, C held and A, C, D
    // wanted, the marks are 1, 0, 1 and D is left to add. With A, C held and A, B, C wanted, C
    // meets B and stays unmarked; being still in the tree, it leads to a rebuild.
    auto kept = [&](int p) {
        const auto& wanted = grouped.Of(p < 0 ? nullptr : &entries_[p].key);
        const std::vector<int>& have = ChildrenOf(p);
        std::vector<char> keep(have.size(), 0);
        std::size_t j = 0;
        for (std::size_t i = 0; i < have.size(); ++i)
            if (j < wanted.size() && entries_[have[i]].key == wanted[j]->key) {
                keep[i] = 1;
                ++j;
            }
        return keep;
    };
    // A node that went from its place but is still in the tree moved: the view takes the tree
    // afresh, which it would otherwise tell of as a node removed with the current row in it.
    auto stillThere = [&](auto&& self, int id) -> bool {
        if (tree_.Find(entries_[id].key)) return true;
        // A child that outlives its removed parent has moved as well, so the whole subtree is
        // searched.
        for (int c : entries_[id].children)
            if (self(self, c)) return true;
        return false;
    };
    bool moved = false;
    // This pass changes nothing, so a reset can still be chosen before any row signal goes out.
    walk([&](int p) {
        const std::vector<char> keep = kept(p);
        const std::vector<int>& have = ChildrenOf(p);
        for (std::size_t i = 0; i < have.size() && !moved; ++i)
            if (!keep[i]) moved = stillThere(stillThere, have[i]);
    });
    if (moved) return rebuild();
    walk([&](int p) {
        const std::vector<char> keep = kept(p);
        std::vector<int>& have = ChildrenOf(p);
        // Works from the end in runs, so the rows still to be checked keep their numbers and stay
        // in step with `keep`. For marks 1, 0, 0, 1, rows 1 to 2 go, the last child's row falls
        // from 3 to 1, and the loop goes on with end = 1.
        for (int end = static_cast<int>(have.size()); end > 0;) {
            if (keep[end - 1]) {
                --end;
                continue;
            }
            int first = end - 1;
            while (first > 0 && !keep[first - 1]) --first;
            beginRemoveRows(IndexOfId(p), first, end - 1);
            for (int r = first; r < end; ++r) Drop(have[r]);
            have.erase(have.begin() + first, have.begin() + end);
            // IndexOfId builds indexes from the stored row, so the survivors are renumbered before
            // endRemoveRows lets the view ask again.
            for (std::size_t r = first; r < have.size(); ++r)
                entries_[have[r]].row = static_cast<int>(r);
            endRemoveRows();
            end = first;
        }
    });
    walk([&](int p) {
        const auto& wanted = grouped.Of(p < 0 ? nullptr : &entries_[p].key);
        const std::size_t had = ChildrenOf(p).size();
        // After the removals the children left match the first wanted nodes row for row, so equal
        // rows are the same node.
        for (std::size_t r = 0; r < had && r < wanted.size(); ++r) {
            const int id = ChildrenOf(p)[r];
            Entry& e = entries_[id];
            const vm::TreeNode& node = *wanted[r];
            e.expanded = node.expanded;
            QString text = QString::fromStdString(vm::DecodeText(node.text, *codePage_));
            if (text != e.text || node.kind != e.kind) {
                e.text = std::move(text);
                e.kind = node.kind;
                const QModelIndex at = IndexOfId(id);
                emit dataChanged(at, at);
            }
        }
        if (wanted.size() <= had) return;
        // Qt takes the last row inclusively: with 2 rows held and 5 wanted, rows 2 to 4 are
        // announced. Their subtrees come in under the same announcement.
        beginInsertRows(IndexOfId(p), static_cast<int>(had), static_cast<int>(wanted.size()) - 1);
        for (std::size_t r = had; r < wanted.size(); ++r) {
            const int id = AddSubtree(*wanted[r], p, static_cast<int>(r), grouped);
            ChildrenOf(p).push_back(id);
        }
        endInsertRows();
    });
    return true;
}

QModelIndex TreeModel::IndexOfKey(const std::string& key) const {
    const auto it = ids_.find(key);
    return it == ids_.end() ? QModelIndex() : IndexOfId(it->second);
}

std::string TreeModel::KeyOf(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= entries_.size()) return {};
    const Entry& e = entries_[index.internalId()];
    return e.alive ? e.key : std::string();
}

void TreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid() || index.internalId() >= entries_.size()) return;
    Entry& e = entries_[index.internalId()];
    e.expanded = expanded;
    // Written straight into the node: a view state, not a change of the tree's structure.
    if (auto* node = tree_.Find(e.key)) node->expanded = expanded;
}

std::vector<std::pair<QModelIndex, bool>> TreeModel::Expansion() const {
    // Entries come after their parents, so the parents are expanded first.
    std::vector<std::pair<QModelIndex, bool>> out;
    out.reserve(ids_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].alive)
            out.emplace_back(IndexOfId(static_cast<int>(i)), entries_[i].expanded);
    return out;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const std::vector<int>* list = &roots_;
    if (parent.isValid()) {
        // A removed parent needs no test of `alive` here, as Drop cleared its children.
        if (parent.internalId() >= entries_.size()) return {};
        list = &entries_[parent.internalId()].children;
    }
    if (static_cast<std::size_t>(row) >= list->size()) return {};
    return createIndex(row, 0, static_cast<quintptr>((*list)[row]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() >= entries_.size()) return {};
    return IndexOfId(entries_[child.internalId()].parent);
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
