/*
 * Answers assistive tools about one process row by looking it up again from its id on each query,
 * so a reorder between two queries cannot point it at another process. row() turns the id into the
 * current row number, and target() turns that into the id and name the page's actions need. Text,
 * geometry, state and actions all start from one of these two, and answer empty or invalid once
 * the process has left the table. A successful lookup also proves that the view still exists,
 * which is why view_ is used without a further check after it.
 */
#include "App/Pages/Qt/ProcessRowAccessible.h"

#include <QWidget>
#include <QWindow>

#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "App/Pages/Qt/ProcessTableView.h"
#include "App/Pages/Qt/ProcessesPage.h"

namespace quillmere {

ProcessRowAccessible::ProcessRowAccessible(ProcessTableView* view, ProcessRowID id)
    : view_(view), id_(id) {}

QWindow* ProcessRowAccessible::window() const {
    return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ProcessRowAccessible::parent() const {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString ProcessRowAccessible::text(QAccessible::Text t) const {
    const auto r = row();
    if (t != QAccessible::Name || !r) {
        return {};
    }
    return ProcessTableItemModel::accessibilityLabel(
        view_->rows()->rows()[static_cast<std::size_t>(*r)]);
}

QRect ProcessRowAccessible::rect() const {
    const auto r = row();
    if (!r) {
        return {};
    }
    // The first and last cells united span the whole row. visualRect works in viewport
    // coordinates, while assistive tools expect screen ones, so the corner is mapped and the size
    // kept.
    const QRect first = view_->visualRect(view_->rows()->index(*r, 0));
    const QRect last =
        view_->visualRect(view_->rows()->index(*r, ProcessTableItemModel::columnCountValue - 1));
    const QRect united = first.united(last);
    return {view_->viewport()->mapToGlobal(united.topLeft()), united.size()};
}

QAccessible::State ProcessRowAccessible::state() const {
    QAccessible::State state;
    const auto r = row();
    if (!r) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    const QModelIndex index = view_->rows()->index(*r, 0);
    state.selected = view_->selectionModel()->isRowSelected(*r, {});
    state.focused = view_->hasFocus() && view_->currentIndex().row() == *r;
    // A row scrolled out of view is still a child of the list, so it is marked offscreen and not
    // invalid.
    if (!view_->viewport()->rect().intersects(view_->visualRect(index))) {
        state.offscreen = true;
        state.invisible = true;
    }
    return state;
}

void* ProcessRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters: with two base classes the action part lies at its own address, and a void
    // pointer made from plain `this` would lead callers to the wrong one.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList ProcessRowAccessible::actionNames() const {
    QStringList names;
    if (const auto t = target()) {
        for (const auto action : view_->page()->accessibleActions(*t)) {
            names << ProcessesPage::accessibleActionName(action);
        }
    }
    return names;
}

void ProcessRowAccessible::doAction(const QString& name) {
    const auto t = target();
    if (!t) {
        return;
    }
    // The name is matched against the actions offered now, not those listed earlier, so one that
    // no longer applies does nothing.
    for (const auto action : view_->page()->accessibleActions(*t)) {
        if (ProcessesPage::accessibleActionName(action) == name) {
            view_->page()->perform(action, *t);
            return;
        }
    }
}

std::optional<int> ProcessRowAccessible::row() const {
    // An empty result means either that the view was destroyed or that no row has this id.
    return view_ ? view_->rows()->indexOf(id_) : std::nullopt;
}

std::optional<ProcessTarget> ProcessRowAccessible::target() const {
    const auto r = row();
    if (!r) {
        return std::nullopt;
    }
    const auto& shown = view_->rows()->rows()[static_cast<std::size_t>(*r)];
    return ProcessTarget{shown.id, shown.name};
}

}  // namespace quillmere
