/*
 * Paints a reason as wrapped text beside a warning symbol, the two centred together in the widget.
 * The constructor and setReason keep the reason and the accessible name in step. textRect is the
 * one measure of the wrapped text: heightForWidth takes the height from it for the layout, and
 * paintEvent uses it again to place what it draws.
 */
#include "App/SharedViews/Qt/UnavailableNotice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr std::string_view noticeSymbol = "exclamationmark.circle";
}

UnavailableNotice::UnavailableNotice(std::string reason, QWidget* parent)
    : QWidget(parent), reason_(std::move(reason)), font_(Theme::Typography::body()) {
    AccessibleElement::setName(*this, PopoverText::text(reason_));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void UnavailableNotice::setReason(std::string reason) {
    if (reason == reason_) {
        return;
    }
    reason_ = std::move(reason);
    AccessibleElement::setName(*this, PopoverText::text(reason_));
    // A longer or shorter reason may wrap to another number of lines, so the layout has to ask for
    // the height again; a repaint alone would keep the old one.
    updateGeometry();
    update();
}

// The reason's box beside the symbol, wrapped to what is left of `width`.
QRectF UnavailableNotice::textRect(double width) const {
    const double size = font_.pixelSize();
    const double symbolWidth =
        SymbolImages::width(noticeSymbol, size).value_or(0) + Theme::Space::xs;
    // When the symbol and its gap take up the whole width, the room stays at 1 instead of going to
    // zero or below.
    const double room = std::max(1.0, width - symbolWidth);
    return QFontMetricsF(font_).boundingRect(
        QRectF(0, 0, room, 10000), Qt::TextWordWrap | Qt::AlignLeft, PopoverText::text(reason_));
}

int UnavailableNotice::heightForWidth(int width) const {
    // The height is rounded up so that the last line is not cut: with a minimum of 72, text 80.2
    // high asks for 81 and text 40 high for 72.
    return std::max(static_cast<int>(Theme::Chart::popoverHeight),
                    static_cast<int>(std::ceil(textRect(width).height())));
}

QSize UnavailableNotice::sizeHint() const {
    const int width =
        static_cast<int>(Theme::Layout::popoverWidth - 2 * Theme::Space::l - 2 * Theme::Space::m);
    return {width, heightForWidth(width)};
}

void UnavailableNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = PopoverText::color(PopoverText::Tone::secondary);
    const double size = font_.pixelSize();
    const double symbolWidth = SymbolImages::width(noticeSymbol, size).value_or(0);
    const QRectF text = textRect(width());
    const double total = symbolWidth + Theme::Space::xs + std::ceil(text.width());
    // A block of 200 in a width of 300 starts at 50; one wider than the widget starts at the left
    // edge.
    const double x = std::max(0.0, (width() - total) / 2);
    const double y = (height() - text.height()) / 2;
    const double firstLine = PopoverText::lineHeight(font_);
    SymbolImages::paint(p, noticeSymbol, QRectF(x, y + (firstLine - size) / 2, symbolWidth, size),
                        ink);
    p.setFont(font_);
    p.setPen(ink);
    // The extra 1 is slack, so that rounding does not wrap a word that textRect had fitted on the
    // line.
    p.drawText(
        QRectF(x + symbolWidth + Theme::Space::xs, y, std::ceil(text.width()) + 1, text.height()),
        Qt::TextWordWrap | Qt::AlignLeft, PopoverText::text(reason_));
}

}  // namespace quillmere
