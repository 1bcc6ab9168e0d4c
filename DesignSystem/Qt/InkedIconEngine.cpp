/*
 * Turns a shape into pixmaps of one colour. Both pixmap and paint go through drawn, which reads
 * the ink first and then looks for a kept pixmap of the same room, ratio, state and ink. The mode
 * counts only through its ink there, so two modes of one colour share an entry.
 */
#include "DesignSystem/Qt/InkedIconEngine.h"

#include <QPainter>

#include <algorithm>

#include "DesignSystem/Qt/SymbolImages.h"

namespace quillmere {

InkedIconEngine::InkedIconEngine(std::shared_ptr<const Shape> shape, Ink ink)
    : shape_(std::move(shape)), ink_(std::move(ink)) {}

QSize InkedIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return shape_->actualSize(size, mode, state);
}

QList<QSize> InkedIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return shape_->availableSizes(mode, state);
}

QPixmap InkedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return drawn(size, 0, mode, state);
}

void InkedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state) {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    const QPixmap image = drawn(rect.size(), ratio, mode, state);
    const QSizeF shown = image.deviceIndependentSize();
    // The centre is taken in floating point, as QRect's own is in whole pixels: for 20 by 20 at
    // the origin it is 10, not 9, so a 32-pixel image at ratio 2, shown as 16, starts at 2.
    const QPointF centre = QRectF(rect).center();
    painter->drawPixmap(QPointF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2),
                        image);
}

QIconEngine* InkedIconEngine::clone() const {
    return new InkedIconEngine(*this);
}

QString InkedIconEngine::key() const {
    return QStringLiteral("quillmere-inked");
}

QPixmap InkedIconEngine::drawn(const QSize& room, qreal ratio, QIcon::Mode mode,
                               QIcon::State state) {
    const QColor color = ink_(mode);
    const QRgb ink = color.rgba();
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) {
        return k.room == room && k.ratio == ratio && k.state == state && k.ink == ink;
    });
    if (found != kept_.end()) {
        // A hit moves to the back while the rest keep their order: finding A in A, B, C leaves B,
        // C, A. The front is thus the entry to drop once eight are held.
        std::rotate(found, found + 1, kept_.end());
        return kept_.back().pixmap;
    }
    const QImage shape = shape_->draw(room, ratio, state);
    const QPixmap image =
        shape.isNull() ? QPixmap() : QPixmap::fromImage(SymbolImages::tinted(shape, color));
    if (kept_.size() == keptPixmaps) {
        kept_.erase(kept_.begin());
    }
    kept_.push_back({room, ratio, state, ink, image});
    return image;
}

}  // namespace quillmere
