/*
 * Turns a request into a picture. Painting lays down the container first and the content inside
 * its margins on top, while rendering prepares an image of the right pixel size and then paints
 * into it, so both routes give the same drawing.
 */
#include "Widgets/Qt/WidgetRenderer.h"

#include <QPainter>

#include "Widgets/Qt/WidgetPainter.h"
#include "Widgets/WidgetContent.h"

namespace quillmere {

void WidgetRenderer::paint(QPainter& painter, const QRectF& rect,
                           const WidgetRenderRequest& request, const Appearance& appearance) {
    WidgetPainter::paintContainer(painter, rect, appearance);
    const double margin = WidgetPainter::contentMargin();
    const QRectF content = rect.adjusted(margin, margin, -margin, -margin);
    if (request.widget == WidgetConfiguration::Widget::metric) {
        WidgetPainter::paintMetric(
            painter, content, MetricWidgetContent::make(request.kind, request.file, request.now),
            appearance);
    } else {
        WidgetPainter::paintOverview(
            painter, content,
            OverviewWidgetContent::make(request.file, request.now,
                                        request.family == WidgetFamily::large),
            appearance);
    }
}

QImage WidgetRenderer::render(const WidgetRenderRequest& request, const Appearance& appearance,
                              double scale) {
    const auto size = widgetSize(request.family);
    // Rounded to whole pixels: 170 points at scale 1.5 give 255, and 364 at 0.55 give 200 rather
    // than 200.2.
    QImage image(static_cast<int>(std::lround(size.width * scale)),
                 static_cast<int>(std::lround(size.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Must precede the painter, which then works in points: at scale 2 a 170-point rectangle
    // covers 340 pixels.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, which would show outside the rounded corners.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size.width, size.height), request, appearance);
    painter.end();
    return image;
}

}  // namespace quillmere
