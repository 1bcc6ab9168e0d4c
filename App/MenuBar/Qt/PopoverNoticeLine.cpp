/*
 * Paints a one-line notice as severity symbol, text and chevron, and runs its action on a left
 * click, Space, Return or Enter. No part is a child widget: painting and size hints work from
 * notice_ and font_, so setNotice() has to refresh the tooltip, accessible name, geometry and
 * pixels itself. showsRing_ is decided as the focus arrives and read when painting.
 */
#include "App/MenuBar/Qt/PopoverNoticeLine.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "App/SharedViews/Qt/FocusRing.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {
constexpr double spacing = 4;
// Room on every side for the focus ring, so it goes round the line rather
// than through its symbol and text.
constexpr double ringRoom = FocusRing::width + 1;
}  // namespace

PopoverNoticeLine::PopoverNoticeLine(PopoverNotice notice, std::function<void()> action,
                                     QWidget* parent)
    : QWidget(parent),
      notice_(std::move(notice)),
      action_(std::move(action)),
      font_(Theme::Typography::caption()) {
    setObjectName(QStringLiteral("popoverNotice"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Tab only: a click runs the action without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QString::fromUtf8(PopoverNoticeTexts::accessibilityHint));
    describe();
}

void PopoverNoticeLine::setNotice(PopoverNotice notice) {
    if (notice == notice_) {
        return;
    }
    // Measured before the change, so the layout is asked again only when the size differs, and not
    // for a new severity with the same text.
    const QSize before = sizeHint();
    notice_ = std::move(notice);
    describe();
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

void PopoverNoticeLine::describe() {
    // The whole text, as the painted one may be elided.
    setToolTip(PopoverText::text(notice_.text));
    setAccessibleName(PopoverText::text(notice_.accessibilityLabel()));
}

QSize PopoverNoticeLine::sizeHint() const {
    const double text = QFontMetricsF(font_).horizontalAdvance(PopoverText::text(notice_.text));
    const int line = PopoverText::lineHeight(font_);
    // Symbol and chevron are each allowed a full line height and a gap: text 100 wide and a line
    // of 16 give 100 + 2 * 20 + 4 = 144, plus the ring room.
    return {static_cast<int>(std::ceil(text + 2 * (line + spacing) + spacing + 2 * ringRoom)),
            line + static_cast<int>(2 * ringRoom)};
}

QSize PopoverNoticeLine::minimumSizeHint() const {
    // No least width: the text is elided when room is short.
    return {0, PopoverText::lineHeight(font_) + static_cast<int>(2 * ringRoom)};
}

void PopoverNoticeLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(ringRoom, ringRoom);
    const double w = width() - 2 * ringRoom;
    const double h = height() - 2 * ringRoom;
    // pixelSize() is -1 for a font set in points; then a height of 20 gives 16.
    const double symbolSide = font_.pixelSize() > 0 ? font_.pixelSize() : h * 0.8;
    const auto status = Theme::status(notice_.severity);
    const QColor severityColor = notice_.severity == StatusLevel::normal
                                     ? PopoverText::color(PopoverText::Tone::secondary)
                                     : toQColor(Theme::color(status));
    SymbolImages::paint(p, Theme::symbolName(status),
                        QRectF(0, (h - symbolSide) / 2, symbolSide, symbolSide), severityColor);

    // The chevron keeps its place at the trailing edge; the text gives way.
    const double chevronWidth = symbolSide * 0.6;
    const QRectF chevron(w - chevronWidth, (h - symbolSide) / 2, chevronWidth, symbolSide);
    SymbolImages::paint(p, PopoverNoticeTexts::chevronSymbol, chevron,
                        PopoverText::color(PopoverText::Tone::tertiary));

    const double textX = symbolSide + spacing;
    // With w 300 and symbolSide 12 the chevron starts at 292.8 and the text gets 292.8 - 4 - 16 =
    // 272.8; a very narrow line gets 0, not a negative width.
    const double textWidth = std::max(0.0, chevron.left() - spacing - textX);
    p.setFont(font_);
    p.setPen(PopoverText::color(PopoverText::Tone::secondary));
    p.drawText(QRectF(textX, 0, textWidth, h), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font_).elidedText(PopoverText::text(notice_.text), Qt::ElideRight,
                                               textWidth));
    // Ended first, as a widget takes one painter at a time and the ring is painted on the widget
    // itself.
    p.end();
    if (showsRing_) {
        FocusRing::paintOn(*this);
    }
}

void PopoverNoticeLine::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring shows where the keyboard took the focus, as on the popover's
    // other stops, not where the window put it on opening or coming back.
    showsRing_ = FocusRing::showsAfter(*event, showsRing_);
    update();
}

// showsRing_ is kept, as showsAfter() is given it when the focus returns.
void PopoverNoticeLine::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PopoverNoticeLine::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the line cancels the click.
    if (action_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        action_();
    }
}

void PopoverNoticeLine::keyPressEvent(QKeyEvent* event) {
    if (action_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                    event->key() == Qt::Key_Enter)) {
        action_();
        // Not passed to the base class, which would let the key travel on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quillmere
