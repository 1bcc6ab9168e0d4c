#include "App/SharedViews/Qt/FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

void FocusRing::paintOn(QWidget& control) {
    if (!control.hasFocus()) {
        return;
    }
    QPainter painter(&control);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = width / 2;
    QPainterPath ring;
    ring.addRoundedRect(QRectF(control.rect()).adjusted(half, half, -half, -half), radius, radius);
    painter.setPen(
        QPen(toQColor(DynamicColor::system(&SystemColors::selectedContentBackground)), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

}  // namespace quillmere
