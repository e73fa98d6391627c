#include "shell/list_model.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>

#include "formats/code_page.h"
#include "formats/message_date.h"
#include "shell/icons.h"

namespace vm::shell {

QString DateText(const std::string& sortable) {
    vm::DateParts d;
    if (!vm::ParseSortableDate(sortable, d)) return {};
    const QDateTime when(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
    if (!when.isValid()) return {};
    return QLocale().toString(when, QLocale::ShortFormat);
}

ListModel::ListModel(vm::ContentsList& list, const char* const* codePage, QObject* parent)
    : QAbstractTableModel(parent), list_(list), codePage_(codePage) {}

bool ListModel::Sync() {
    if (held_) return false;
    const int rows = static_cast<int>(list_.Size());
    const int columns = std::max<int>(1, static_cast<int>(list_.Columns().size()));
    // Rows replaced or moved, or fewer than the view holds (rows are only ever added within
    // a listing): the view starts afresh.
    if (list_.generation != generation_ || columns != columns_ || rows < rows_) {
        beginResetModel();
        generation_ = list_.generation;
        revision_ = list_.revision;
        rows_ = rows;
        columns_ = columns;
        list_.ForgetChanges();
        endResetModel();
        return true;
    }
    const auto [first, end] = list_.ChangedRows();
    list_.ForgetChanges();
    const int last = std::min<int>(rows_, static_cast<int>(end)) - 1;
    if (static_cast<int>(first) <= last)
        emit dataChanged(index(static_cast<int>(first), 0), index(last, columns_ - 1));
    if (rows > rows_) {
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
    return parent.isValid() ? 0 : rows_;
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    const auto& rows = list_.Rows();
    if (static_cast<std::size_t>(index.row()) >= rows.size()) return {};
    const vm::Row& row = rows[index.row()];
    switch (role) {
        case Qt::DisplayRole: {
            const auto column = static_cast<std::size_t>(index.column());
            const auto& columns = list_.Columns();
            const vm::ColumnRole role =
                column < columns.size() ? columns[column].role : vm::ColumnRole::Text;
            if (role == vm::ColumnRole::Date) return DateText(row.Cell(column));
            QString text = QString::fromStdString(vm::DecodeText(row.Cell(column), *codePage_));
            // A thread's replies stand under their original, indented in the subject column.
            if (row.indent > 0 && role == vm::ColumnRole::Subject)
                text.prepend(QString(3 * row.indent, QLatin1Char(' ')));
            return text;
        }
        case Qt::DecorationRole:
            return index.column() == 0 ? RowIcon(row.kind) : QVariant();
        case Qt::FontRole: {
            // Unread messages stand out in bold, as in every mail reader; the icon stays.
            if (!vm::IsUnread(row)) return {};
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
    if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
    return QString::fromStdString(vm::DecodeText(columns[section].title, *codePage_));
}

}  // namespace vm::shell
