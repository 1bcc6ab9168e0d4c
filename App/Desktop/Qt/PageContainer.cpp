#include "App/Desktop/Qt/PageContainer.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "App/SharedViews/Qt/FocusRing.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

PageContainer::PageContainer(QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), stack_(new QVBoxLayout(content_)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    const auto density = viewEnvironment(parent).density;
    const int padding = static_cast<int>(Theme::padding(density));
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(static_cast<int>(Theme::stackSpacing(density)));
    stack_->addStretch(1);
    setWidget(content_);
    // Tab reaches it, and so does a click anywhere in the page that no
    // control inside takes (blank space, a label, a button Tab alone
    // reaches): the keyboard then scrolls the page, with no ring.
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawOver(*this);
}

void PageContainer::addBlock(QWidget* block) {
    insertBlock(stack_->count() - 1, block);
}

void PageContainer::insertBlock(int index, QWidget* block) {
    stack_->insertWidget(index, block);
    // A block added after the first measurement learns the page at once.
    if (auto* reader = dynamic_cast<PageEnvironmentReader*>(block)) {
        reader->pageEnvironmentChanged(environment_);
    }
    for (QWidget* child : block->findChildren<QWidget*>()) {
        if (auto* reader = dynamic_cast<PageEnvironmentReader*>(child)) {
            reader->pageEnvironmentChanged(environment_);
        }
    }
}

PageContainer* PageContainer::enclosing(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<PageContainer*>(w)) {
            return page;
        }
    }
    return nullptr;
}

void PageContainer::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    publish();
}

void PageContainer::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Named once shown, when the page around it has its name.
    if (accessibleName().isEmpty()) {
        for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (!w->accessibleName().isEmpty()) {
                setAccessibleName(w->accessibleName());
                break;
            }
        }
    }
}

bool PageContainer::event(QEvent* event) {
    // The density lives in the view environment of an ancestor: follow it
    // when the page moves under another one.
    if (event->type() == QEvent::ParentChange) {
        const auto density = viewEnvironment(this).density;
        const int padding = static_cast<int>(Theme::padding(density));
        stack_->setContentsMargins(padding, padding, padding, padding);
        stack_->setSpacing(static_cast<int>(Theme::stackSpacing(density)));
    }
    return QScrollArea::event(event);
}

void PageContainer::publish() {
    // The scroll view's own size, as the page sees it; the scroll bar does
    // not narrow what counts as wide.
    const auto next = PageLayout::pageEnvironment(width(), height(), viewEnvironment(this).density);
    if (next == environment_) {
        return;
    }
    environment_ = next;
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        if (auto* reader = dynamic_cast<PageEnvironmentReader*>(child)) {
            reader->pageEnvironmentChanged(environment_);
        }
    }
}

}  // namespace quillmere
