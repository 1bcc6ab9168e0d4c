#pragma once

#include <QPainter>
#include <QRectF>

#include <optional>

#include "DesignSystem/Appearance.h"
#include "DesignSystem/ChromeSurface.h"

namespace quillmere {

// The background of a floating panel (the command palette): a rounded
// rectangle filled and edged for the surface the desktop and the user's
// settings call for.
//
// Qt widgets have no blur behind them, so the material is drawn as the
// opaque window colour, like the solid fill; both carry the hairline, which
// lies inside the outline (it never spills past the shape) and grows from
// 0.5 to 1 point with increased contrast. Glass, which this desktop never
// resolves to, is drawn as the material.
struct ChromeBackground {
    QRectF rect;
    double cornerRadius = 0;  // half the height for a capsule
    bool systemReduceTransparency = false;
    std::optional<bool> reduceTransparencyOverride;

    // The override when present, else the desktop's setting, through
    // ChromeSurfaces::current.
    ChromeSurface surface() const;

    // The width of the hairline that edges every surface drawn here.
    static double hairlineWidth(bool increasedContrast);

    // Fills and edges `rect` in the colours of `appearance`.
    void paint(QPainter& painter, const Appearance& appearance) const;

    // The soft shadow the panel casts on what lies beneath, drawn around and
    // below `rect` (half of `shadowBlur` points past it, `shadowOffset`
    // points lower), to be painted before the panel. Drawn by whoever paints
    // beneath the panel, not by a graphics effect: Qt cannot nest graphics
    // effects, and the window fades the panel in and out with one.
    void paintShadow(QPainter& painter) const;
    static constexpr double shadowBlur = 28;
    static constexpr double shadowOffset = 6;
};

}  // namespace quillmere
