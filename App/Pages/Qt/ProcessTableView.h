#pragma once

#include <QTableView>

#include "App/Pages/ProcessTableColumns.h"

namespace quillmere {

class ProcessesPage;
class ProcessTableItemModel;

// The process table. To assistive tools each row is one element, read as
// the row's label and carrying the row's actions, as the process cell is for
// a sighted user; the cells under it are no elements of their own. The
// column header comes first, so row r is child r + 1.
class ProcessTableView final : public QTableView {
public:
    ProcessTableView(ProcessesPage* page, ProcessTableItemModel* rows, QWidget* parent);

    ProcessesPage* page() const { return page_; }
    ProcessTableItemModel* rows() const { return rows_; }
    static int childIndex(int row) { return row + 1; }

protected:
    void updateGeometries() override;
    // QTableView numbers these events by cell; here a row is the element.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // With the keyboard the table tells assistive tools of its current row.
    void focusInEvent(QFocusEvent* event) override;
    // Without rows the table wears the focus ring round its body, as there
    // is no current row to show where the keyboard is. (The view repaints
    // its body as the focus comes and goes.)
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void fitColumns();
    // The row with the keyboard becomes the focus of assistive tools.
    void tellFocusedRow();

    ProcessesPage* page_;
    ProcessTableItemModel* rows_;
    ProcessTableColumns::Widths preferred_ = ProcessTableColumns::ideal;
    bool fitting_ = false;
};

}  // namespace quillmere
