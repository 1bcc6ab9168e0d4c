#include "App/SharedViews/Qt/LinkButton.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

constexpr double ringRadius = 4;

}  // namespace

LinkButton::LinkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::Typography::caption());
}

void LinkButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = focusRingWidth / 2;
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), ringRadius, ringRadius);
    painter.setPen(QPen(toQColor(DynamicColor::system(&SystemColors::selectedContentBackground)),
                        focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

}  // namespace quillmere
