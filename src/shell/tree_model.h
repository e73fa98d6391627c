// The item model of the tree `Packets` over the core's navigation tree. It keeps a copy of the
// nodes taken at the last sync, so the view never reads the core's tree while it changes.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/browser.h"

namespace vm::shell {

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    TreeModel(vm::Tree& tree, const char* const* codePage, QObject* parent = nullptr);

    // Follows the core's tree when it changed since the last sync (true then): the nodes that
    // went are removed and the ones that came are added, row by row; a tree cleared since is
    // taken afresh.
    bool Sync();

    QModelIndex IndexOfKey(const std::string& key) const;
    std::string KeyOf(const QModelIndex& index) const;
    // The user expanded or collapsed a node: the core keeps it for the next rebuild.
    void SetExpanded(const QModelIndex& index, bool expanded);
    // Every node and whether the core has it expanded, parents first.
    std::vector<std::pair<QModelIndex, bool>> Expansion() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    struct Entry {
        std::string key;
        QString text;
        vm::NodeKind kind;
        bool expanded;
        int parent;  // -1 for a root
        int row;     // position among its parent's children
        std::vector<int> children;
        bool alive;  // removed entries keep their place, so every id stays valid
    };
    struct Grouped;

    int AddEntry(const vm::TreeNode& node, int parent, int row);
    int AddSubtree(const vm::TreeNode& node, int parent, int row, const Grouped& grouped);
    void Drop(int id);
    std::vector<int>& ChildrenOf(int id);  // -1: the roots
    QModelIndex IndexOfId(int id) const;

    vm::Tree& tree_;
    const char* const* codePage_;  // the context's page, followed as it changes
    std::uint64_t revision_ = ~std::uint64_t{0};
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::vector<Entry> entries_;
    std::unordered_map<std::string, int> ids_;  // the live entries by key
    std::vector<int> roots_;
};

}  // namespace vm::shell
