#pragma once

#include <QPainter>
#include <QRectF>

#include "DesignSystem/Appearance.h"
#include "Integration/WidgetTrendSeries.h"
#include "Widgets/WidgetContent.h"

namespace quillmere {

// Draws the two widgets from their contents: the container (a rounded panel
// in the card colour), the metric widget in the small family and the
// overview widget in the medium (CPU column beside a grid) or large (a list
// of rows) family. Everything it shows was decided by the content; the
// painter only measures text with the design system's fonts and places it.
//
// Main thread only (fonts and symbol images).
namespace WidgetPainter {

// The panel every widget sits on, filling `rect`.
void paintContainer(QPainter& painter, const QRectF& rect, const Appearance& appearance);

// The widget's content inside the container's margins.
void paintMetric(QPainter& painter, const QRectF& rect, const MetricWidgetContent& content,
                 const Appearance& appearance);
void paintOverview(QPainter& painter, const QRectF& rect, const OverviewWidgetContent& content,
                   const Appearance& appearance);

// The last hour of a value as a small area chart filling `rect`: a gradient
// area, the line and a dot on the newest point; nothing for fewer than two
// levels.
void paintSparkline(QPainter& painter, const QRectF& rect, const WidgetTrendSeries& series,
                    const QColor& color);

// The margin between the container's edge and its content.
double contentMargin();

}  // namespace WidgetPainter
}  // namespace quillmere
