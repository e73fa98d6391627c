/*
 * Presents a vm::ContentsList to Qt views as a flat list, a flat list narrowed to some rows, or a
 * tree of threads. In all three an index carries the list row as its internal id, while its row()
 * is the place among its siblings; FlatRow and IndexOfRow convert between them. Sync brings the
 * model up to date with the list, and ShowOnly and ShowEvery set or lift the narrowing. rows_ is
 * the number of list rows the model has taken in, which may lag behind the list until Sync runs.
 */
#include "shell/list_model.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <algorithm>

#include "formats/code_page.h"
#include "formats/message_date.h"
#include "shell/icons.h"

namespace vm::shell {

// Text that does not parse, or parts that make no real date such as 30 February, give an empty
// cell.
QString DateText(const std::string& sortable) {
    vm::DateParts d;
    if (!vm::ParseSortableDate(sortable, d)) return {};
    const QDateTime when(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
    if (!when.isValid()) return {};
    return QLocale().toString(when, QLocale::ShortFormat);
}

// The list is held by reference and must outlive the model. The code page is held through a
// pointer to the pointer, so a switch to another page takes effect at the next decoding.
ListModel::ListModel(vm::ContentsList& list, const char* const* codePage, QObject* parent)
    : QAbstractItemModel(parent), list_(list), codePage_(codePage) {}

// Rebuilds the tree from the rows' indents, and must run inside a model reset since it changes the
// parents of indexes. Indents 0, 1, 2, 1 give the parents -1, 0, 1, 0: row 0 is the root, its
// children are rows 1 and 3 at places 0 and 1, and row 2 stands under row 1. Without any indent
// the model stays flat and the tables stay empty.
void ListModel::BuildThreads() {
    const std::size_t n = std::min<std::size_t>(list_.Size(), static_cast<std::size_t>(rows_));
    threaded_ = false;
    for (std::size_t i = 0; i < n && !threaded_; ++i) threaded_ = list_.IndentAt(i) > 0;
    parentOf_.clear();
    placeOf_.clear();
    childrenOf_.clear();
    roots_.clear();
    if (!threaded_) return;
    parentOf_.assign(n, -1);
    placeOf_.assign(n, -1);
    childrenOf_.assign(n, {});
    // The rows stand depth first: a row's parent is the last row before it one step less deep.
    // Narrowed, a row stands in the tree when the filter kept it and its parent stands there:
    // a reply left out of the tree with its original.
    std::vector<int> lastAtDepth;
    std::size_t kept = 0;  // into shown_
    for (std::size_t i = 0; i < n; ++i) {
        // A row can be at most one step deeper than the row before it: after a row at depth 0, an
        // indent of 3 counts as 1, and a first row becomes a root whatever its indent.
        const int depth = std::clamp(list_.IndentAt(i), 0, static_cast<int>(lastAtDepth.size()));
        lastAtDepth.resize(static_cast<std::size_t>(depth));
        const int parent = depth == 0 ? -1 : lastAtDepth.back();
        // Rows the filter drops are recorded too. Otherwise their replies would be hung under an
        // earlier, unrelated row instead of being left out.
        lastAtDepth.push_back(static_cast<int>(i));
        while (narrowed_ && kept < shown_.size() && shown_[kept] < static_cast<int>(i)) ++kept;
        const bool chosen =
            !narrowed_ || (kept < shown_.size() && shown_[kept] == static_cast<int>(i));
        // A parent stands before its children, so its place is already settled here and one pass
        // drops a whole branch.
        if (!chosen || (parent >= 0 && placeOf_[parent] < 0)) continue;
        std::vector<int>& siblings = parent < 0 ? roots_ : childrenOf_[parent];
        parentOf_[i] = parent;
        placeOf_[i] = static_cast<int>(siblings.size());
        siblings.push_back(static_cast<int>(i));
    }
}

// The rows must be ascending, since shown_ is searched by bisection and walked in step with the
// list.
void ListModel::ShowOnly(std::vector<int> rows) {
    beginResetModel();
    narrowed_ = true;
    shown_ = std::move(rows);
    // The list may already have rows that Sync has not taken in; the model must not show them yet.
    std::erase_if(shown_, [this](int r) { return r < 0 || r >= rows_; });
    if (threaded_) BuildThreads();
    endResetModel();
}

void ListModel::ShowEvery() {
    // Without a narrowing there is no reset, so the view keeps its selection and opened branches.
    if (!narrowed_) return;
    beginResetModel();
    narrowed_ = false;
    std::vector<int>().swap(shown_);
    if (threaded_) BuildThreads();
    endResetModel();
}

int ListModel::FlatRow(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    const auto row = static_cast<int>(index.internalId());
    return row < rows_ ? row : -1;
}

// With shown_ holding 2, 5, 9, list row 5 gives an index at place 1 with id 5, and row 4 gives an
// invalid one. In a tree, a place of -1 marks a row left out.
QModelIndex ListModel::IndexOfRow(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
    if (narrowed_ && !threaded_) {
        const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
        if (at == shown_.end() || *at != row) return {};
        return createIndex(static_cast<int>(at - shown_.begin()), column,
                           static_cast<quintptr>(row));
    }
    if (!threaded_) return createIndex(row, column, static_cast<quintptr>(row));
    if (static_cast<std::size_t>(row) >= placeOf_.size() || placeOf_[row] < 0) return {};
    return createIndex(placeOf_[row], column, static_cast<quintptr>(row));
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columns_) return {};
    if (narrowed_ && !threaded_) {
        if (parent.isValid() || static_cast<std::size_t>(row) >= shown_.size()) return {};
        return createIndex(row, column, static_cast<quintptr>(shown_[row]));
    }
    if (!threaded_) {
        if (parent.isValid() || row >= rows_) return {};
        return createIndex(row, column, static_cast<quintptr>(row));
    }
    const int p = parent.isValid() ? FlatRow(parent) : -1;
    // A parent that no longer maps to a row must stop here: p would be -1 and the roots would be
    // taken for its children. As usual in Qt models, children hang under column 0 only.
    if (parent.isValid() && (p < 0 || parent.column() != 0)) return {};
    const std::vector<int>& siblings = p < 0 ? roots_ : childrenOf_[p];
    if (static_cast<std::size_t>(row) >= siblings.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(siblings[row]));
}

QModelIndex ListModel::parent(const QModelIndex& child) const {
    if (!threaded_) return {};
    const int row = FlatRow(child);
    if (row < 0 || static_cast<std::size_t>(row) >= parentOf_.size()) return {};
    const int p = parentOf_[row];
    // parentOf_ is set only for rows placed in the tree, and those have a placed parent, so
    // placeOf_[p] is valid here.
    return p < 0 ? QModelIndex() : createIndex(placeOf_[p], 0, static_cast<quintptr>(p));
}

// Returns true when the view was reset, false when changes were passed on one by one or the model
// is held. While held, the list's change marks are left alone for a later call.
bool ListModel::Sync() {
    if (held_) return false;
    const int rows = static_cast<int>(list_.Size());
    // At least one column is kept, so the ranges ending at columns_ - 1 stay valid for a listing
    // without columns.
    const int columns = std::max<int>(1, static_cast<int>(list_.Columns().size()));
    // Rows replaced or moved, or fewer than the view holds (rows are only ever added within
    // a listing): the view starts afresh.
    // A tree of threads takes rows added afresh: they may belong under any of its rows.
    if (list_.generation != generation_ || columns != columns_ || rows < rows_ ||
        (threaded_ && rows != rows_)) {
        beginResetModel();
        generation_ = list_.generation;
        revision_ = list_.revision;
        rows_ = rows;
        columns_ = columns;
        // The reset also lifts the narrowing. Sync therefore has to run before FilterBox::Follow,
        // which narrows a changed listing again.
        narrowed_ = false;
        std::vector<int>().swap(shown_);
        list_.ForgetChanges();
        BuildThreads();
        endResetModel();
        return true;
    }
    const auto [first, end] = list_.ChangedRows();
    list_.ForgetChanges();
    // Changes are told only for rows the view already knows. With rows_ at 10 and a changed range
    // from 8 up to but not including 13, rows 8 and 9 are reported here and 10 to 12 arrive as
    // insertions.
    const int last = std::min<int>(rows_, static_cast<int>(end)) - 1;
    if (narrowed_ && !threaded_) {
        // The changed rows shown stand together among the rows shown.
        const auto from = std::lower_bound(shown_.begin(), shown_.end(), static_cast<int>(first));
        // With shown_ holding 2, 5, 9, 12 and list rows 4 to 9 changed, the places reported are 1
        // and 2.
        const auto to = std::upper_bound(from, shown_.end(), last);
        if (from != to)
            emit dataChanged(index(static_cast<int>(from - shown_.begin()), 0),
                             index(static_cast<int>(to - shown_.begin()) - 1, columns_ - 1));
    } else if (threaded_) {
        // Rows of one parent only share a range: each changed row is told on its own.
        for (int r = static_cast<int>(first); r <= last; ++r)
            if (const QModelIndex at = IndexOfRow(r, 0); at.isValid())
                emit dataChanged(at, IndexOfRow(r, columns_ - 1));
    } else if (static_cast<int>(first) <= last) {
        emit dataChanged(index(static_cast<int>(first), 0), index(last, columns_ - 1));
    }
    // Rows added to a narrowed listing wait for the filter to choose among them.
    if (rows > rows_ && narrowed_) {
        // No insertion is announced, because rowCount depends on shown_ here and has not changed.
        // Raising rows_ lets the next ShowOnly accept the new rows.
        rows_ = rows;
    } else if (rows > rows_) {
        // rows_ may grow only after this call, since Qt expects the old row count until the
        // insertion has begun.
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    // Titles are bytes too, decoded anew when the code page changes.
    if (list_.revision != revision_) {
        revision_ = list_.revision;
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    }
    return false;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    if (narrowed_ && !threaded_) return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    if (!threaded_) return parent.isValid() ? 0 : rows_;
    if (!parent.isValid()) return static_cast<int>(roots_.size());
    const int p = FlatRow(parent);
    if (p < 0 || parent.column() != 0 || static_cast<std::size_t>(p) >= childrenOf_.size())
        return 0;
    return static_cast<int>(childrenOf_[p].size());
}

int ListModel::columnCount(const QModelIndex&) const {
    return columns_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    const int flat = FlatRow(index);
    if (flat < 0) return {};
    const auto row = static_cast<std::size_t>(flat);
    // The list can shrink before Sync tells the view, and a repaint in between may still ask for a
    // row that is gone.
    if (row >= list_.Size()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            const auto column = static_cast<std::size_t>(index.column());
            const auto& columns = list_.Columns();
            const vm::ColumnRole role =
                column < columns.size() ? columns[column].role : vm::ColumnRole::Text;
            const std::string cell = list_.CellAt(row, column);
            // Dates are formatted from the stored sortable text, so they follow the user's locale
            // and skip the code page.
            if (role == vm::ColumnRole::Date) return DateText(cell);
            // A thread's replies stand under their original in the tree.
            return QString::fromStdString(vm::DecodeText(cell, *codePage_));
        }
        case Qt::DecorationRole:
            return index.column() == 0 ? RowIcon(list_.KindAt(row)) : QVariant();
        case Qt::FontRole: {
            // Unread messages stand out in bold, as in every mail reader; the icon stays.
            if (!list_.IsUnreadAt(row)) return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto& columns = list_.Columns();
    // A listing without columns still shows one section, which gets no title.
    if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
    return QString::fromStdString(vm::DecodeText(columns[section].title, *codePage_));
}

}  // namespace vm::shell
