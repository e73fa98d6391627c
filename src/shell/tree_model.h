// The item model of the tree `Packets` over the core's navigation tree. It keeps a copy of the
// nodes taken at the last sync, so the view never reads the core's tree while it changes.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <string>
#include <vector>

#include "model/browser.h"

namespace vm::shell {

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    TreeModel(vm::Tree& tree, const char* const* codePage, QObject* parent = nullptr);

    // Rebuilds the copy when the core's tree changed since the last sync; true when it did.
    bool Sync();

    QModelIndex IndexOfKey(const std::string& key) const;
    std::string KeyOf(const QModelIndex& index) const;
    // The user expanded or collapsed a node: the core keeps it for the next rebuild.
    void SetExpanded(const QModelIndex& index, bool expanded);
    // Every node the core has expanded, parents first.
    std::vector<QModelIndex> ExpandedIndexes() const;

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
    };

    vm::Tree& tree_;
    const char* const* codePage_;  // the context's page, followed as it changes
    std::uint64_t revision_ = ~std::uint64_t{0};
    std::vector<Entry> entries_;
    std::vector<int> roots_;
};

}  // namespace vm::shell
