#include "DesignSystem/Qt/ChromeBackground.h"

#include <QPainterPath>

#include <algorithm>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

ChromeSurface ChromeBackground::surface() const {
    return ChromeSurfaces::current(reduceTransparencyOverride.value_or(systemReduceTransparency));
}

double ChromeBackground::hairlineWidth(bool increasedContrast) {
    return Theme::Stroke::edge(increasedContrast);
}

void ChromeBackground::paint(QPainter& painter, const Appearance& appearance) const {
    if (rect.isEmpty()) {
        return;
    }
    const double radius = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, toQColor(Theme::Surface::window(), appearance));

    // The hairline is the band between the outline and the outline inset by
    // the line width, filled rather than stroked: Qt widens strokes thinner
    // than a pixel, which would spill half a pixel past the shape.
    const double line = hairlineWidth(appearance.increasedContrast);
    const double innerRadius = std::max(0.0, radius - line);
    QPainterPath band = shape;
    band.addRoundedRect(rect.adjusted(line, line, -line, -line), innerRadius, innerRadius);
    band.setFillRule(Qt::OddEvenFill);
    painter.fillPath(band, toQColor(Theme::Surface::cardBorder(), appearance));
    painter.restore();
}

}  // namespace quillmere
