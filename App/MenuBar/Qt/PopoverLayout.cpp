/*
 * Lays out the popover frame and swaps the contents of its slots during its life. Widgets arrive
 * as unique_ptr, are released, and belong to their Qt parent once a layout takes them. A setter
 * notes first whether the old widget holds the focus, then puts the new one in its place, chains
 * Tab anew, hands the focus on and retires the old one last. setStats() skips the focus steps, as
 * stats are not among controls(). available_ says whether the data slots or the unavailable notice
 * are shown, and new stats or lists follow it.
 */
#include "App/MenuBar/Qt/PopoverLayout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/PopoverDivider.h"
#include "App/MenuBar/Qt/PopoverHeader.h"
#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TopList.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

QIcon symbolIcon(std::string_view name, double size) {
    return SymbolImages::icon(name, size, PopoverText::dynamicColor(PopoverText::Tone::primary));
}

// The symbol follows from the metric alone, so readings with the same title and metric keep the
// header's label.
PopoverHeader::Content headerContent(const PopoverLayout::Heading& heading,
                                     Theme::ChartPalette palette) {
    PopoverHeader::Content header{heading.title,  heading.hero,       heading.heroCaption,
                                  heading.status, heading.statusText, std::nullopt,
                                  std::nullopt};
    if (heading.metric) {
        header.symbol = std::string(PopoverBlocks::headerSymbol(*heading.metric));
        header.hue = Theme::hue(palette, *heading.metric);
    }
    return header;
}

// A bit test, as policies combine: StrongFocus includes TabFocus and passes, ClickFocus does not.
// Null is allowed, for an empty slot.
bool takesTab(const QWidget* widget) {
    return widget != nullptr && (widget->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

PopoverLayout::PopoverLayout(Content content, QWidget* parent)
    : QWidget(parent), palette_(viewEnvironment(parent).chartPalette) {
    setFixedWidth(static_cast<int>(Theme::Layout::popoverWidth));
    setAccessibleName(PopoverText::text(content.heading.title));
    stack_ = new QVBoxLayout(this);
    const int padding = static_cast<int>(Theme::Space::l);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(static_cast<int>(Theme::Space::m));

    header_ = new PopoverHeader(headerContent(content.heading, palette_));
    stack_->addWidget(header_);

    if (content.notice) {
        notice_ = content.notice.release();
        stack_->addWidget(notice_);
    }

    card_ = new CardBackground(Theme::Radius::inner);
    card_->setObjectName(QStringLiteral("card"));
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cardStack_ = new QVBoxLayout(card_);
    const int cardPadding = static_cast<int>(Theme::Space::m);
    cardStack_->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardStack_->setSpacing(static_cast<int>(Theme::Space::m));
    if (content.chart) {
        chart_ = content.chart.release();
        chart_->setFixedHeight(static_cast<int>(Theme::Chart::popoverHeight));
        cardStack_->addWidget(chart_);
    }
    if (content.stats) {
        stats_ = content.stats.release();
        cardStack_->addWidget(stats_, 0, Qt::AlignLeft);
    }
    stack_->addWidget(card_);

    if (content.list) {
        list_ = content.list.release();
        stack_->addWidget(list_);
    }

    stack_->addWidget(new PopoverDivider);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    openWindow_ = new QPushButton(PopoverText::text(std::string(PopoverBlocks::openInWindowTitle)));
    openWindow_->setObjectName(QStringLiteral("openInWindow"));
    QFont small = openWindow_->font();
    small.setPixelSize(Theme::Typography::Size::small);
    openWindow_->setFont(small);
    openWindow_->setIcon(
        symbolIcon(PopoverBlocks::openInWindowSymbol, Theme::Typography::Size::small));
    openWindow_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openWindow_->setToolTip(PopoverText::text(std::string(PopoverBlocks::openInWindowHelp)));
    // Without an action the button is still shown but left unconnected.
    if (content.onOpenWindow) {
        QObject::connect(openWindow_, &QPushButton::clicked, openWindow_,
                         [action = std::move(content.onOpenWindow)] { action(); });
    }
    footer->addWidget(openWindow_);
    stack_->addLayout(footer);

    // Last, since it may hide slots and chain controls that must exist by then; without a reason
    // it returns at once, available_ being true from the start.
    setUnavailableReason(content.unavailableReason);
}

void PopoverLayout::setHeading(const Heading& heading) {
    header_->setContent(headerContent(heading, palette_));
    const QString name = PopoverText::text(heading.title);
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
}

void PopoverLayout::setUnavailableReason(const std::optional<std::string>& reason) {
    if (reason) {
        if (unavailable_ == nullptr) {
            unavailable_ = new UnavailableNotice(*reason);
            cardStack_->insertWidget(0, unavailable_);
        } else {
            unavailable_->setReason(*reason);
        }
    }
    // Only a change of state goes further: a second reason while data is already missing has just
    // updated the text, and that is enough.
    if (available_ == !reason.has_value()) {
        return;
    }
    available_ = !reason.has_value();
    // Before the list is hidden, as Qt would otherwise move the focus on by itself.
    if (reason && list_ && holdsFocus(list_)) {
        handFocus({});
    }
    // Shown before the others step aside, so the card never stands empty.
    if (reason) {
        unavailable_->show();
    }
    for (QWidget* part : {chart_, stats_, static_cast<QWidget*>(list_)}) {
        if (part) {
            part->setVisible(!reason);
        }
    }
    if (!reason) {
        // available_ was false until now, which only a reason brings about, so the notice exists.
        unavailable_->hide();
    }
    chainControls();
}

void PopoverLayout::setNotice(std::unique_ptr<QWidget> notice) {
    QWidget* old = notice_;
    const bool hadFocus = old && holdsFocus(old);
    notice_ = notice.release();
    // With the header at 0 and an old notice at 1, the new one goes in at 1 and the old one moves
    // to 2 until it is retired.
    put(notice_, old, stack_, stack_->indexOf(header_) + 1, true);
    chainControls();
    if (hadFocus) {
        std::vector<QWidget*> heirs{notice_};
        if (list_ && available()) {
            const auto rows = list_->controls();
            heirs.insert(heirs.end(), rows.begin(), rows.end());
        }
        handFocus(heirs);
    }
    retire(old, stack_);
}

void PopoverLayout::setStats(std::unique_ptr<QWidget> stats) {
    QWidget* old = stats_;
    stats_ = stats.release();
    // With an unavailable notice at 0 and the chart at 1, first stats go in at 2; without a chart
    // indexOf() gives -1 and they go in at 0. They stay hidden while data is missing.
    put(stats_, old, cardStack_, cardStack_->indexOf(chart_) + 1, available(), Qt::AlignLeft);
    retire(old, cardStack_);
}

void PopoverLayout::setList(std::unique_ptr<TopList> list) {
    TopList* old = list_;
    const bool hadFocus = old && holdsFocus(old);
    list_ = list.release();
    put(list_, old, stack_, stack_->indexOf(card_) + 1, available());
    chainControls();
    if (hadFocus) {
        handFocus(list_ ? list_->controls() : std::vector<QWidget*>{});
    }
    retire(old, stack_);
}

void PopoverLayout::put(QWidget* next, QWidget* old, QVBoxLayout* layout, int index, bool shown,
                        Qt::Alignment alignment) {
    if (next == nullptr) {
        return;
    }
    layout->insertWidget(old ? layout->indexOf(old) : index, next, 0, alignment);
    // After the insertion, which gives the widget a parent: shown without one, it would open as a
    // window of its own.
    next->setVisible(shown);
}

void PopoverLayout::retire(QWidget* old, QVBoxLayout* layout) {
    if (old == nullptr) {
        return;
    }
    // Later, not now: the reading may come from within one of its controls.
    layout->removeWidget(old);
    // Out of the layout it is still a child and would be drawn at its old place until deleted.
    old->hide();
    old->deleteLater();
}

bool PopoverLayout::holdsFocus(const QWidget* widget) const {
    // The window's focus widget is known even while the window is inactive, when hasFocus() would
    // be false.
    const QWidget* focus = window()->focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

void PopoverLayout::handFocus(const std::vector<QWidget*>& heirs) const {
    for (QWidget* heir : heirs) {
        // Heirs may include null, as when the notice slot was emptied; takesTab() turns it down.
        if (takesTab(heir) && heir->isEnabled() && heir->isVisibleTo(window())) {
            heir->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    openWindow_->setFocus(Qt::OtherFocusReason);
}

std::vector<QWidget*> PopoverLayout::controls() const {
    std::vector<QWidget*> order;
    if (takesTab(notice_)) {
        order.push_back(notice_);
    }
    if (list_ && available()) {
        const auto rows = list_->controls();
        order.insert(order.end(), rows.begin(), rows.end());
    }
    // Added in either state, so the order is never empty.
    order.push_back(openWindow_);
    return order;
}

void PopoverLayout::chainControls() const {
    const auto order = controls();
    // Links neighbours: notice, row, button gives notice to row and row to button; a lone button
    // needs no link.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace quillmere
