// The item model of the contents list `Lista` over the core's rows. Rows are read in place and
// decoded only when the view asks for them, so a listing of 50,000 messages costs nothing
// until it is scrolled. A listing ordered by thread (rows with an indent) is a tree: each
// reply a child of the message it answers, the rows in the core's order read depth first.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <vector>

#include "model/browser.h"

namespace vm::shell {

// A Date cell ("YYYYMMDDhhmmss") in the user's locale, short form; "" when it holds no date.
QString DateText(const std::string& sortable);

class ListModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    ListModel(vm::ContentsList& list, const char* const* codePage, QObject* parent = nullptr);

    // Resets the model when the core's list holds another listing since the last sync (true
    // then); otherwise adds the rows added since and repaints the rows changed in place.
    // Does nothing while held.
    bool Sync();
    // Held between the steps of a long operation, when the window repaints its progress: the
    // view keeps the rows it shows until the operation ends, so a listing resets the model
    // once, not at every tenth of its progress. Rows that went meanwhile read as empty.
    void Hold(bool held) { held_ = held; }
    bool Held() const { return held_; }

    // The listing is shown as a tree of threads.
    bool Threaded() const { return threaded_; }
    // The listing narrowed to these rows of the core's list (ascending), as the filter box
    // chose them, or to every row again; in a tree of threads a reply stands only under its
    // original. The model holds the rows it shows; hiding the others row by row would cost
    // the view an entry for each of them. Let go at the next listing, whose rows the filter
    // chooses afresh.
    void ShowOnly(std::vector<int> rows);
    void ShowEvery();
    bool Narrowed() const { return narrowed_; }
    // The core's row of an index, and back; -1 and an invalid index for none.
    int FlatRow(const QModelIndex& index) const;
    QModelIndex IndexOfRow(int row, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void BuildThreads();

    vm::ContentsList& list_;
    const char* const* codePage_;  // the context's page, followed as it changes
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::uint64_t revision_ = ~std::uint64_t{0};
    int rows_ = 0;
    int columns_ = 1;
    bool held_ = false;
    bool narrowed_ = false;
    std::vector<int> shown_;  // the core's rows shown, while narrowed
    // The tree of a threaded listing: each row's parent (-1 a thread's first message), its
    // place among its parent's children, and the children of each row and of the root.
    bool threaded_ = false;
    std::vector<int> parentOf_;
    std::vector<int> placeOf_;
    std::vector<std::vector<int>> childrenOf_;
    std::vector<int> roots_;
};

}  // namespace vm::shell
