/*
 * Lays out a page's heading once, then swaps its texts and status in place. The constructor builds
 * the subtitle and the badge even when the content has none and hides them, so that setContent can
 * later fill and show them without touching the layout. The symbol paints itself; it and the
 * trailing view are placed at construction and stay as they are.
 */
#include "App/Desktop/Qt/PageHeader.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "App/Desktop/PageLayout.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

// The header's symbol at the title size, in its hue.
class HeaderSymbol final : public QWidget {
public:
    HeaderSymbol(std::string name, std::optional<DynamicColor> hue, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), hue_(std::move(hue)) {
        // The slot is as wide as the drawn symbol but not below the minimum, and a symbol that
        // reports no width counts as square. With a minimum of 24, a drawn width of 18.3 gives 24,
        // and one of 26.2 is rounded up to 27.
        const int side = Theme::Typography::Size::title3 + 5;
        const double drawn = SymbolImages::width(name_, side).value_or(side);
        setFixedSize(static_cast<int>(std::max(PageLayout::headerSymbolMinimumWidth, std::ceil(drawn))),
                     side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is resolved at each paint, so a repaint is enough to follow a changed
        // appearance.
        const Appearance appearance = ApplicationAppearance::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = hue_ ? toQColor(*hue_, appearance)
                                  : PopoverText::color(PopoverText::Tone::secondary, appearance);
        SymbolImages::paint(p, name_, QRectF(rect()), color, SymbolWeight::semibold);
    }

private:
    std::string name_;
    std::optional<DynamicColor> hue_;
};

}  // namespace

PageHeader::PageHeader(Content content, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(PageLayout::headerSpacing));

    auto* identity = new QHBoxLayout;
    identity->setSpacing(static_cast<int>(PageLayout::headerIdentitySpacing));
    if (content.symbol) {
        identity->addWidget(new HeaderSymbol(*content.symbol, content.hue, this), 0, Qt::AlignVCenter);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(static_cast<int>(PageLayout::headerTitleSpacing));
    title_ = new TextLine(content.title, Theme::Typography::title(), PopoverText::Tone::primary, this);
    titles->addWidget(title_);
    subtitle_ = new TextLine(content.subtitle.value_or(""),
                             PopoverText::monospacedDigits(Theme::Typography::caption()),
                             PopoverText::Tone::secondary, this);
    subtitle_->setVisible(content.subtitle.has_value());
    titles->addWidget(subtitle_);
    identity->addLayout(titles);
    row->addLayout(identity);
    // Fixed room ahead of the stretch: the stretch may shrink to nothing, this gap stays.
    row->addSpacing(static_cast<int>(PageLayout::headerSpacerMinimum));
    row->addStretch(1);
    badge_ = new StatusBadge(content.status.value_or(StatusLevel::normal), content.statusText, this);
    badge_->setVisible(content.status.has_value());
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void PageHeader::setContent(const Content& content) {
    title_->setText(content.title);
    subtitle_->setText(content.subtitle.value_or(""));
    // isVisibleTo tells whether the subtitle would show once the header does. isVisible is false
    // for everything in a header not yet shown, so a subtitle that should go would count as hidden
    // already and then appear with the header.
    if (subtitle_->isVisibleTo(this) != content.subtitle.has_value()) {
        subtitle_->setVisible(content.subtitle.has_value());
    }
    // Without a status the badge keeps its last one and is only hidden below.
    if (content.status) {
        badge_->setStatus(*content.status, content.statusText);
    }
    if (badge_->isVisibleTo(this) != content.status.has_value()) {
        badge_->setVisible(content.status.has_value());
    }
}

}  // namespace quillmere
