#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

#include "App/Desktop/ProcessTableModel.h"
#include "App/Pages/ProcessTableColumns.h"
#include "Providers/LinuxProcessSource.h"

namespace quillmere {

// The process rows as the table view sees them, in display order. A refresh
// tells the view only what changed: the cells of rows whose values moved,
// and a layout change (persistent indexes carried by row id) only when rows
// came, went or changed places.
class ProcessTableItemModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using Row = ProcessesPageState::Row;
    // Column order of the table; no Energy where no process's energy is
    // measured.
    static constexpr ProcessTableColumns::Columns columns = ProcessTableColumns::shown;
    static constexpr int columnCountValue = ProcessTableColumns::count;

    explicit ProcessTableItemModel(QObject* parent = nullptr);

    // Returns whether anything changed.
    bool setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    std::optional<int> indexOf(const ProcessRowID& id) const;

    // The row's icon, when its process has one.
    std::function<std::optional<QImage>(const ProcessRowID&)> icon;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The column the rows are sorted by and its direction: its header reads
    // so to assistive tools (Qt::AccessibleTextRole), the others their
    // titles. Tells the header of the sections whose texts changed.
    void setSort(int section, bool descending);

    static QString header(ProcessColumn column);
    // A sorted column's header as assistive tools read it ("Memory, sorted
    // descending"), and the announcement of a new order ("Sorted by Memory,
    // descending").
    static QString sortedHeader(ProcessColumn column, bool descending);
    static QString sortAnnouncement(ProcessColumn column, bool descending);
    // What a column counts, where its title alone does not say; empty
    // otherwise.
    static QString headerToolTip(ProcessColumn column);
    // The texts of the cells, as the table shows them. Where no process's
    // energy is measured the energy cell is the placeholder: its 0 is no
    // reading.
    static QString cellText(const Row& row, ProcessColumn column,
                            bool measuresEnergy = LinuxProcessSource::measuresEnergy);
    // What assistive tools read for a row: the shown columns' texts.
    static QString accessibilityLabel(const Row& row,
                                      bool measuresEnergy = LinuxProcessSource::measuresEnergy);

private:
    std::vector<Row> rows_;
    int sortSection_ = -1;
    bool sortDescending_ = false;
};

}  // namespace quillmere
