/*
 * Presents the table as a flat list in which child 0 is the column header and child n is row n -
 * 1. Row elements are made on first request, registered with QAccessible and remembered by process
 * id in children_, so a later request for the same process returns the same element wherever its
 * row now is. Hit testing and index lookup use the same numbering through
 * ProcessTableView::childIndex.
 */
#include "App/Pages/Qt/ProcessTableAccessible.h"

#include <QHeaderView>

#include <unordered_set>

#include "App/Pages/Qt/ProcessRowAccessible.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "App/Pages/Qt/ProcessTableView.h"

namespace quillmere {

namespace {

QAccessibleInterface* processTableAccessible(const QString& className, QObject* object) {
    // Qt offers a factory the object's class name and then those of its base classes. The cast
    // picks out this one kind of table; returning null leaves other tables to Qt's own interface.
    if (className == QLatin1String("QTableView")) {
        if (auto* view = dynamic_cast<ProcessTableView*>(object)) {
            return new ProcessTableAccessible(view);
        }
    }
    return nullptr;
}

}  // namespace

ProcessTableAccessible::ProcessTableAccessible(ProcessTableView* view)
    : QAccessibleWidget(view, QAccessible::List), view_(view) {}

ProcessTableAccessible::~ProcessTableAccessible() {
    // Registered interfaces belong to QAccessible's cache, so they are released there by id and
    // not with a plain delete.
    for (const auto& entry : children_) {
        QAccessible::deleteAccessibleInterface(entry.second);
    }
}

void ProcessTableAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(processTableAccessible);
        return true;
    }();
    (void)installed;
}

int ProcessTableAccessible::childCount() const {
    return 1 + view_->rows()->rowCount();
}

QAccessibleInterface* ProcessTableAccessible::child(int index) const {
    if (index == 0) {
        return QAccessible::queryAccessibleInterface(view_->horizontalHeader());
    }
    const auto& rows = view_->rows()->rows();
    // With 3 rows, indexes 1 to 3 are rows and 4 gives null.
    if (index < 0 || index > static_cast<int>(rows.size())) {
        return nullptr;
    }
    const ProcessRowID& id = rows[static_cast<std::size_t>(index - 1)].id;
    if (const auto it = children_.find(id); it != children_.end()) {
        return QAccessible::accessibleInterface(it->second);
    }
    // Cleaning up only when an element is about to be added keeps repeat lookups cheap.
    prune();
    auto* made = new ProcessRowAccessible(view_, id);
    children_.emplace(id, QAccessible::registerAccessibleInterface(made));
    return made;
}

int ProcessTableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    if (child->object() == view_->horizontalHeader()) {
        return 0;
    }
    if (const auto* row = dynamic_cast<const ProcessRowAccessible*>(child)) {
        if (const auto r = view_->rows()->indexOf(row->id())) {
            return ProcessTableView::childIndex(*r);
        }
    }
    return -1;
}

QAccessibleInterface* ProcessTableAccessible::childAt(int x, int y) const {
    const QPoint inHeader = view_->horizontalHeader()->mapFromGlobal(QPoint(x, y));
    if (view_->horizontalHeader()->rect().contains(inHeader)) {
        return child(0);
    }
    const QPoint inViewport = view_->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view_->indexAt(inViewport);
    // The viewport test keeps a point outside the visible area from matching a row that is
    // scrolled out of sight.
    if (!view_->viewport()->rect().contains(inViewport) || !index.isValid()) {
        return nullptr;
    }
    return child(ProcessTableView::childIndex(index.row()));
}

void ProcessTableAccessible::prune() const {
    const auto& rows = view_->rows()->rows();
    // The slack keeps this from building the set of live ids on each call: with 100 rows nothing
    // is removed until more than 264 elements are held.
    if (children_.size() <= 2 * rows.size() + 64) {
        return;
    }
    std::unordered_set<ProcessRowID> live;
    for (const auto& r : rows) {
        live.insert(r.id);
    }
    for (auto it = children_.begin(); it != children_.end();) {
        if (live.contains(it->first)) {
            ++it;
        } else {
            QAccessible::deleteAccessibleInterface(it->second);
            it = children_.erase(it);
        }
    }
}

}  // namespace quillmere
