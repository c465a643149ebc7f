#pragma once
// The Serve window's table as a Qt model over the presenter's rows. Each
// new set of rows is applied in place where it can be (new rows on top,
// the oldest gone from the bottom, changed cells), so that the selection
// and the scroll position survive the window's updates.

#include "window/ServeView.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class ServeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Apply(const std::vector<ServeView::Row>& rows);
    std::optional<std::uint64_t> IdAt(int row) const;
    int RowOf(std::uint64_t id) const;  // -1 when absent

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Whether `rows` is the shown rows with some added on top and some
    // taken from the bottom; how many of each.
    bool SameRunOfIds(const std::vector<ServeView::Row>& rows, int& added, int& removed) const;

    std::vector<ServeView::Row> rows_;
};

}  // namespace ostrel
