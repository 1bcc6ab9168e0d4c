#include "App/Pages/Qt/ProcessTableView.h"

#include <QAccessible>

#include <algorithm>
#include <utility>

#include "App/Pages/Qt/ProcessTableHeader.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "App/SharedViews/Qt/FocusRing.h"

namespace quillmere {

ProcessTableView::ProcessTableView(ProcessesPage* page, ProcessTableItemModel* rows,
                                   QWidget* parent)
    : QTableView(parent), page_(page), rows_(rows) {
    setHorizontalHeader(new ProcessTableHeader(this));
    setModel(rows);
    auto* header = horizontalHeader();
    // The header knows only one minimum for all columns: the smallest of
    // them. Each column's own is kept by fitColumns.
    header->setMinimumSectionSize(*std::min_element(ProcessTableColumns::minimum.begin(),
                                                    ProcessTableColumns::minimum.end()));
    for (int c = 0; c < ProcessTableColumns::count; ++c) {
        // The Process column fills what the others leave.
        header->setSectionResizeMode(c, c == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (fitting_ || section <= 0 || section >= ProcessTableColumns::count) {
            return;
        }
        preferred_[static_cast<std::size_t>(section)] =
            std::max(size, ProcessTableColumns::minimum[static_cast<std::size_t>(section)]);
        fitColumns();
    });
    fitColumns();
}

void ProcessTableView::updateGeometries() {
    QTableView::updateGeometries();
    fitColumns();
}

void ProcessTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    tellFocusedRow();
}

void ProcessTableView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Qt tells assistive tools that the table has the focus once this
    // handler is done, and a screen reader then reads the list ("Processes,
    // list with 1 item"); the row told after it is what it reads.
    QMetaObject::invokeMethod(this, &ProcessTableView::tellFocusedRow, Qt::QueuedConnection);
}

void ProcessTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (hasFocus() && model() && model()->rowCount() == 0) {
        FocusRing::paintInside(*viewport());
    }
}

void ProcessTableView::tellFocusedRow() {
    // A current row without the keyboard (Down in the search sets it first)
    // is no focus of anyone's.
    if (QAccessible::isActive() && hasFocus() && currentIndex().isValid()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(childIndex(currentIndex().row()));
        QAccessible::updateAccessibility(&event);
    }
}

void ProcessTableView::selectionChanged(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive()) {
        return;
    }
    for (const auto& [range, kind] : {std::pair{&selected, QAccessible::SelectionAdd},
                                      std::pair{&deselected, QAccessible::SelectionRemove}}) {
        if (const QModelIndex index = range->indexes().value(0); index.isValid()) {
            QAccessibleEvent event(this, kind);
            event.setChild(childIndex(index.row()));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void ProcessTableView::fitColumns() {
    if (fitting_) {
        return;
    }
    fitting_ = true;
    const auto widths = ProcessTableColumns::fit(viewport()->width(), preferred_);
    for (int c = 0; c < ProcessTableColumns::count; ++c) {
        if (horizontalHeader()->sectionSize(c) != widths[static_cast<std::size_t>(c)]) {
            horizontalHeader()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
        }
    }
    fitting_ = false;
}

}  // namespace quillmere
