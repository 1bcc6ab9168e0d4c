#include "App/Desktop/Qt/PagePlace.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace quillmere {

namespace {

// The scroll area whose scrolled part holds `widget`, or `widget` itself
// when it is one; none up to `page`.
QScrollArea* scrollAreaOf(const QWidget& page, QWidget* widget) {
    for (QWidget* w = widget; w && w != &page; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            return area;
        }
    }
    return nullptr;
}

// The widget drawn at `point` of the area's view, or the nearest one below
// it, else above it: the room between blocks shows none.
QWidget* widgetAt(QScrollArea& area, QPoint point) {
    QWidget* content = area.widget();
    QWidget* view = area.viewport();
    if (!content) {
        return nullptr;
    }
    constexpr int step = 4;
    for (int y = point.y(); y < view->height(); y += step) {
        if (QWidget* w = content->childAt(content->mapFrom(view, QPoint(point.x(), y)))) {
            return w;
        }
    }
    for (int y = point.y() - step; y >= 0; y -= step) {
        if (QWidget* w = content->childAt(content->mapFrom(view, QPoint(point.x(), y)))) {
            return w;
        }
    }
    return nullptr;
}

// Lays out a page that was made a moment ago now rather than when the event
// loop comes round: a layout request often leads to more below it.
void layOut(QWidget& page) {
    page.show();
    if (QWidget* parent = page.parentWidget(); parent && parent->layout()) {
        parent->layout()->activate();
    }
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

}  // namespace

PagePlace PagePlace::of(QWidget& page, Qt::FocusReason reason) {
    PagePlace place;
    QWidget* focused = page.window()->focusWidget();
    if (focused && page.isAncestorOf(focused)) {
        place.keyboard_ = pathTo(page, *focused);
        place.reason_ = reason;
    }
    QScrollArea* area =
        focused && page.isAncestorOf(focused) ? scrollAreaOf(page, focused) : nullptr;
    if (!area) {
        area = page.findChild<QScrollArea*>();
    }
    if (!area || !area->widget()) {
        return place;
    }
    QWidget* view = area->viewport();
    QWidget* looked = nullptr;
    if (focused && area->widget()->isAncestorOf(focused)) {
        looked = focused;
    } else {
        const QPoint pointer = view->mapFromGlobal(QCursor::pos());
        looked = widgetAt(*area, view->rect().contains(pointer) ? pointer : view->rect().center());
    }
    if (looked) {
        place.looked_ = pathTo(page, *looked);
        place.lookedTop_ = looked->mapTo(view, QPoint(0, 0)).y();
    }
    return place;
}

bool PagePlace::restore(QWidget& page) const {
    layOut(page);
    if (looked_) {
        QWidget* looked = follow(page, *looked_);
        QScrollArea* area = looked ? scrollAreaOf(page, looked->parentWidget()) : nullptr;
        if (area && area->widget() && area->widget()->isAncestorOf(looked)) {
            const int top = looked->mapTo(area->widget(), QPoint(0, 0)).y();
            area->verticalScrollBar()->setValue(top - lookedTop_);
        }
    }
    if (!keyboard_) {
        return false;
    }
    QWidget* control = follow(page, *keyboard_);
    if (!control || !control->isVisibleTo(&page) || !control->isEnabled() ||
        control->focusPolicy() == Qt::NoFocus) {
        return false;
    }
    control->setFocus(reason_);
    return true;
}

PagePlace::Path PagePlace::pathTo(const QWidget& page, const QWidget& widget) {
    // Counted among the siblings of the same class only: a sibling of
    // another kind raised above the others (a focus ring) moves nothing.
    Path path;
    for (const QWidget* w = &widget; w && w != &page; w = w->parentWidget()) {
        const char* className = w->metaObject()->className();
        int index = 0;
        for (const QObject* sibling : w->parentWidget()->children()) {
            if (sibling == w) {
                break;
            }
            if (sibling->isWidgetType() &&
                std::strcmp(sibling->metaObject()->className(), className) == 0) {
                ++index;
            }
        }
        path.push_back({index, className});
    }
    std::reverse(path.begin(), path.end());
    return path;
}

QWidget* PagePlace::follow(QWidget& page, const Path& path) {
    QWidget* at = &page;
    for (const Step& step : path) {
        QWidget* next = nullptr;
        int index = 0;
        for (QObject* child : at->children()) {
            if (!child->isWidgetType() ||
                std::strcmp(child->metaObject()->className(), step.className) != 0) {
                continue;
            }
            if (index++ == step.index) {
                next = static_cast<QWidget*>(child);
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        at = next;
    }
    return at;
}

}  // namespace quillmere
