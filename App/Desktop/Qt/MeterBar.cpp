/*
 * Paints a rounded track and, over it, a bar whose width comes from the fraction. The widget
 * stretches sideways and keeps a fixed height; the fill is worked out at paint time, so a resize
 * needs no extra state.
 */
#include "App/Desktop/Qt/MeterBar.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "App/Desktop/ModulePageLayout.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"

namespace quillmere {

MeterBar::MeterBar(float fraction, DynamicColor color, double height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(std::move(color)), height_(height) {
    // Rounded up so that a fractional height is not cut off: 5.5 gives a widget 6 high, while the
    // painting still uses 5.5.
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeterBar::setFraction(float fraction, DynamicColor color) {
    // The colour follows the row's kind, which a row keeps; only the
    // fraction decides a repaint (NaN never equals itself and repaints).
    color_ = std::move(color);
    if (fraction == fraction_) {
        return;
    }
    fraction_ = fraction;
    update();
}

QSize MeterBar::sizeHint() const {
    // The width is only a preference, since the expanding policy lets the layout stretch the bar.
    return {120, static_cast<int>(std::ceil(height_))};
}

void MeterBar::paintEvent(QPaintEvent*) {
    // Read at every paint, so both colours are resolved for the appearance in force at that
    // moment.
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = height_ / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, width(), height_), radius, radius);
    p.fillPath(track, toQColor(Theme::Surface::track(), appearance));
    const double filled = ModulePageLayout::meterFillWidth(width(), fraction_);
    if (filled > 0) {
        QPainterPath bar;
        // A bar shorter than its height gets a smaller horizontal radius. At height 6 and a fill
        // of 4, the radii are 2 across and 3 down.
        bar.addRoundedRect(QRectF(0, 0, filled, height_), std::min(radius, filled / 2), radius);
        p.fillPath(bar, toQColor(color_, appearance));
    }
}

}  // namespace quillmere
