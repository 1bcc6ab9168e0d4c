/*
 * Walks a page's layouts to list the controls Tab reaches, and uses such a list to set the Tab
 * order or to find the next holder of the focus. ViewportAnchor is made before rows change and
 * keep() is called after, since it scrolls by the difference between the two positions.
 */
#include "App/Pages/Qt/PageFocus.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "App/Desktop/Qt/PageContainer.h"

namespace quillmere::PageFocus {

namespace {

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

void collect(QWidget* widget, std::vector<QWidget*>& out);

// Spacers are neither widget nor layout and are passed over.
void collect(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            collect(child, out);
        } else if (QLayout* inner = item->layout()) {
            collect(inner, out);
        }
    }
}

void collect(QWidget* widget, std::vector<QWidget*>& out) {
    if (takesTab(widget)) {
        out.push_back(widget);
        return;
    }
    // A scroll area gets this far only when its own focus policy leaves Tab out; its content hangs
    // on widget(), not on a layout.
    if (QLayout* layout = widget->layout()) {
        collect(layout, out);
    } else if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget()) {
        collect(area->widget(), out);
    }
}

}  // namespace

std::vector<QWidget*> controls(QWidget* root) {
    std::vector<QWidget*> out;
    if (root) {
        collect(root, out);
    }
    return out;
}

void chain(const std::vector<QWidget*>& order) {
    // The pairs must be linked front to back, because each call places the second widget after the
    // first. Lists of no or one control change nothing.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

bool canTakeFocus(const QWidget* control) {
    // isVisibleTo the window also holds while the window itself is not shown yet, which isVisible
    // would not.
    return control && takesTab(control) && control->isEnabled() &&
           control->isVisibleTo(control->window());
}

QWidget* successor(const std::vector<QWidget*>& order, const QWidget* focused,
                   const std::function<bool(const QWidget*)>& leaving) {
    const auto place = std::find(order.begin(), order.end(), focused);
    if (place == order.end()) {
        return nullptr;
    }
    const auto stays = [&](const QWidget* control) {
        return control != focused && !leaving(control) && canTakeFocus(control);
    };
    const auto after = std::find_if(std::next(place), order.end(), stays);
    if (after != order.end()) {
        return *after;
    }
    // The reversed iterator starts just before `focused` and runs to the front: with A, B, C, D,
    // focus on C and D leaving, the answer is B.
    const auto before = std::find_if(std::make_reverse_iterator(place), order.rend(), stays);
    return before != order.rend() ? *before : nullptr;
}

ViewportAnchor::ViewportAnchor(QWidget* widget) {
    PageContainer* page = widget ? PageContainer::enclosing(widget) : nullptr;
    if (page) {
        widget_ = widget;
        top_ = widget->mapTo(page->viewport(), QPoint()).y();
    }
}

void ViewportAnchor::keep() const {
    // Null when the widget was outside a page, or has been deleted since.
    if (!widget_) {
        return;
    }
    PageContainer* page = PageContainer::enclosing(widget_);
    if (!page) {
        return;
    }
    // Pending layouts must run first, or the position read next is the old one. A widget at 120
    // that now sits at 200 gives 80, and the bar moves down by 80, as far as its range allows.
    settleLayouts();
    const int moved = widget_->mapTo(page->viewport(), QPoint()).y() - top_;
    if (moved != 0) {
        QScrollBar* bar = page->verticalScrollBar();
        bar->setValue(bar->value() + moved);
    }
}

void settleLayouts() {
    // A null receiver means every object; other kinds of posted events stay in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace quillmere::PageFocus
