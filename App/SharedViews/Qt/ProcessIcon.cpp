/*
 * Draws a process's image, or a symbol when there is none. The widget keeps the image and the
 * remainder flag and passes them to the static paint, which rows that draw themselves can call
 * without a widget. setIcon asks for a repaint only when what it is given differs.
 */
#include "App/SharedViews/Qt/ProcessIcon.h"

#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

ProcessIcon::ProcessIcon(std::optional<QImage> icon, bool isRemainder, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), isRemainder_(isRemainder) {
    setFixedSize(sizeHint());
}

void ProcessIcon::setIcon(std::optional<QImage> icon, bool isRemainder) {
    // Must run before the move below empties `icon`. Comparing has_value first makes icon_-> valid
    // whenever `icon` holds an image. Cache keys compare identity, not pixels, so an equal image
    // loaded separately still repaints.
    const bool same = isRemainder == isRemainder_ && icon.has_value() == icon_.has_value() &&
                      (!icon || icon->cacheKey() == icon_->cacheKey());
    icon_ = std::move(icon);
    isRemainder_ = isRemainder;
    if (!same) {
        update();
    }
}

QSize ProcessIcon::sizeHint() const {
    const int side = static_cast<int>(Theme::Layout::processIcon);
    return {side, side};
}

void ProcessIcon::paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& icon,
                        bool isRemainder) {
    // The painter may belong to a caller, so the render hint set below is undone at the end.
    painter.save();
    // An image that is present but null gets the symbol too.
    if (icon && !icon->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, *icon);
    } else {
        // The symbol at the caption size, centred in the frame.
        const double size = Theme::Typography::caption().pixelSize();
        // In a rect 16 high at 0, a size of 12 starts at 8 - 6 = 2.
        const QRectF target(rect.x(), rect.center().y() - size / 2, rect.width(), size);
        SymbolImages::paint(painter, PopoverBlocks::processIconSymbol(isRemainder), target,
                            PopoverText::color(PopoverText::Tone::tertiary));
    }
    painter.restore();
}

void ProcessIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Set here because paint leaves antialiasing to whoever owns the painter.
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), icon_, isRemainder_);
}

}  // namespace quillmere
