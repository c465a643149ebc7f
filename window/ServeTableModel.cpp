/*
 * Keeps a copy of the presenter's rows, newest first, and turns each new set into the smallest Qt
 * change it can find. Apply asks SameRunOfIds whether the new ids are the shown ids with some
 * added at the top and some gone from the bottom. If so, it removes rows, inserts rows and signals
 * changed cells; if not, it resets the whole model. IdAt and RowOf map between table rows and row
 * ids for the window's commands.
 */
#include "window/ServeTableModel.h"

#include "window/Serve_Texts.h"

#include <QTextDocument>

#include <algorithm>

namespace ostrel {

void ServeTableModel::Apply(const std::vector<ServeView::Row>& rows)
{
    int added = 0;
    int removed = 0;
    // Any other change, such as a row vanishing from the middle, falls back to a full reset, which
    // loses the selection.
    if (!SameRunOfIds(rows, added, removed)) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    // Removal comes first, while the indices still refer to the old layout. Example: shown ids
    // [5,4,3,2] and new ids [7,6,5,4,3] give removed 1, so row 3 (id 2) goes and three rows are
    // kept.
    if (removed > 0) {
        const int first = static_cast<int>(rows_.size()) - removed;
        beginRemoveRows(QModelIndex(), first, static_cast<int>(rows_.size()) - 1);
        rows_.resize(static_cast<std::size_t>(first));
        endRemoveRows();
    }
    // The new rows are copied from the front of `rows`, so afterwards rows_ has the same length as
    // `rows`.
    if (added > 0) {
        beginInsertRows(QModelIndex(), 0, added - 1);
        rows_.insert(rows_.begin(), rows.begin(), rows.begin() + added);
        endInsertRows();
    }
    // Only the kept rows need comparing, since the inserted ones were just copied. One dataChanged
    // covers every column of a changed row.
    for (std::size_t at = static_cast<std::size_t>(added); at < rows.size(); ++at) {
        if (rows_[at] != rows[at]) {
            rows_[at] = rows[at];
            const int row = static_cast<int>(at);
            emit dataChanged(index(row, 0), index(row, ServeView::ColumnCount - 1));
        }
    }
}

bool ServeTableModel::SameRunOfIds(const std::vector<ServeView::Row>& rows, int& added, int& removed) const
{
    // The first shown row's place among the new ones tells how many came.
    if (rows_.empty() || rows.empty()) {
        // With either side empty, everything new counts as added and everything old as removed,
        // which is always a valid run.
        added = static_cast<int>(rows.size());
        removed = static_cast<int>(rows_.size());
        return true;
    }
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == rows_[0].id; });
    if (first == rows.end()) {
        return false;
    }
    // Continuing the example: id 5 sits at index 2 of the new rows, so added is 2 and kept is 3.
    added = static_cast<int>(first - rows.begin());
    const std::size_t kept = rows.size() - static_cast<std::size_t>(added);
    // More kept rows than are shown cannot be a run of the shown ids.
    if (kept > rows_.size()) {
        return false;
    }
    for (std::size_t at = 0; at < kept; ++at) {
        if (rows_[at].id != rows[static_cast<std::size_t>(added) + at].id) {
            return false;
        }
    }
    removed = static_cast<int>(rows_.size() - kept);
    return true;
}

std::optional<std::uint64_t> ServeTableModel::IdAt(int row) const
{
    // An out-of-range row, including -1 when nothing is current, gives no id.
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)].id;
}

int ServeTableModel::RowOf(std::uint64_t id) const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(), [id](const auto& row) { return row.id == id; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int ServeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ServeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ServeView::ColumnCount;
}

QVariant ServeTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ServeView::Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return row.Cell(index.column());
    }
    if (role == Qt::ToolTipRole) {
        // Made mark-up from plain text: a client's name is shown as sent.
        return Qt::convertFromPlainText(row.Cell(index.column()), Qt::WhiteSpaceNormal);
    }
    // By the enum's order, this right-aligns the Size, Progress and Rate columns.
    if (role == Qt::TextAlignmentRole && index.column() >= ServeView::SizeColumn &&
        index.column() <= ServeView::RateColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ServeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return Serve_Texts::ColumnTitle(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace ostrel
