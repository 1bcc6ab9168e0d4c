#include "DesignSystem/Qt/ChromeBackground.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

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

void ChromeBackground::paintShadow(QPainter& painter) const {
    if (rect.isEmpty()) {
        return;
    }
    // As a blur of the panel's shape would fall off: the shape in layers,
    // from half of `shadowBlur` inside the outline to half of it outside,
    // each as faint, so the shade is half its strength at the outline and
    // fades evenly to nothing. Together the layers give the darkest part
    // the strength of a black at 70/255.
    constexpr int layers = 14;
    constexpr double strength = 70.0 / 255;
    const double layerAlpha = 1 - std::pow(1 - strength, 1.0 / layers);
    const double radius = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const QRectF base = rect.translated(0, shadowOffset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(layerAlpha)));
    for (int i = 0; i < layers; ++i) {
        const double grow = shadowBlur * ((i + 0.5) / layers - 0.5);
        const double r = std::max(0.0, radius + grow);
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), r, r);
    }
    painter.restore();
}

}  // namespace quillmere
