/*
 * Draws a small rounded square of fixed size, either as a widget or through a static function that
 * other views call with their own painter.
 */
#include "App/SharedViews/Qt/LegendSwatch.h"

#include <QPainterPath>

#include "DesignSystem/Qt/QtColor.h"

namespace quillmere {

LegendSwatch::LegendSwatch(DynamicColor color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setFixedSize(sizeHint());
    setAccessibleName(QString());
}

void LegendSwatch::paint(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    // The painter may be the caller's, so the antialiasing hint must not outlast this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void LegendSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, side, side), toQColor(color_));
}

}  // namespace quillmere
