/*
 * Draws a status item as a graphic on the left and a right-aligned value text. The constructor
 * fixes the size once, from the widest text and the graphic's width, so the item keeps its width
 * as values change. image() then runs draw() twice, at single and double scale, over the same
 * logical size.
 */
#include "App/MenuBar/Qt/ComposedRenderer.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

#include "App/Models/SparklineLevels.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using namespace StatusItemDrawing;
namespace L = StatusItemLayout;

ComposedRenderer::ComposedRenderer(const RendererSpec& spec, Graphic graphic)
    : graphic_(graphic), font_(Theme::Typography::menuBarValue()) {
    textWidth_ = widestTextWidth(spec.widestTexts, font_);
    if (graphic == Graphic::glyph) {
        // Must come before the width below, which reads the glyphs' slot width.
        glyphs_ = makeGlyphs(spec.symbols, font_);
    }
    graphicWidth_ = L::graphicWidth(graphic, glyphs_.slotWidth);
    // The height is rounded up to whole pixels: a thickness of 21.5 would give 22.
    size_ = QSizeF(L::composedWidth(textWidth_, graphicWidth_), std::ceil(statusBarThickness));
}

ItemImage ComposedRenderer::image(const ItemContent& content) const {
    ItemImage result;
    // Only the normal status yields a template image; other levels keep their own colours.
    result.isTemplate = content.status == StatusLevel::normal;
    result.image = renderImage(size_, 1, [&](QPainter& p) { draw(p, content, 1); });
    result.image2x = renderImage(size_, 2, [&](QPainter& p) { draw(p, content, 2); });
    return result;
}

void ComposedRenderer::draw(QPainter& painter, const ItemContent& content, qreal scale) const {
    const double w = size_.width();
    const double h = size_.height();
    const Ink ink = inkFor(content.status, panelInk());
    const LayoutRect graphic{0, 0, graphicWidth_, h};
    // The badge sits on the whole graphic area unless a glyph is drawn, which narrows it to the
    // box drawGlyph() returns.
    LayoutRect badgeBox = graphic;

    painter.save();
    switch (graphic_) {
        case Graphic::sparkline: {
            const auto points = L::sparklinePoints(content.sparkline, graphic);
            // An empty path has no starting point, so without points nothing is drawn here.
            if (!points.empty()) {
                QPainterPath path(toQt(points.front(), h));
                for (std::size_t i = 1; i < points.size(); ++i) {
                    path.lineTo(toQt(points[i], h));
                }
                painter.setPen(QPen(ink.graphic, Theme::Stroke::line, Qt::SolidLine, Qt::FlatCap,
                                    Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            break;
        }
        case Graphic::tinyBar: {
            const auto bar = L::tinyBar(content.fraction, graphic);
            QColor outline = ink.graphic;
            // Halves the ink's own opacity rather than setting a fixed one: 0.8 becomes 0.4.
            outline.setAlphaF(outline.alphaF() * 0.5);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(toQt(bar.outline, h), 1.5, 1.5);
            if (bar.fill) {
                painter.fillRect(toQt(*bar.fill, h), ink.graphic);
            }
            break;
        }
        case Graphic::pie: {
            const auto pie = L::pie(content.fraction, graphic);
            drawPie(painter, h, pie, ink.graphic);
            break;
        }
        case Graphic::glyph:
            // With no symbol, or one that was not loaded, the graphic stays blank and the text is
            // still drawn.
            if (content.symbol) {
                if (const auto found = glyphs_.images.find(*content.symbol);
                    found != glyphs_.images.end()) {
                    badgeBox = drawGlyph(painter, h, found->second, graphic, ink, scale);
                }
            }
            break;
    }
    // Drops the pen and brush set above before the badge and text are drawn.
    painter.restore();

    if (!ink.isTemplate) {
        drawBadge(painter, h, badgeBox, ink.graphic);
    }

    const QString text = qText(content.value.text());
    const QFontMetricsF metrics(font_);
    // The measured width of this text, not the widest one, places it, so shorter values keep the
    // same right edge.
    const LayoutPoint origin = L::rightAlignedText(w, h, metrics.horizontalAdvance(text),
                                                   metrics.ascent() + metrics.descent());
    drawText(painter, h, font_, text, origin, ink.text);
}

}  // namespace quillmere
