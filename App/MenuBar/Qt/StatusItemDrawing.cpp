/*
 * Paints the parts that status-item pictures are made of and measures the room they need.
 * Positions arrive in item coordinates, with y growing upwards, and are flipped just before
 * painting, so each drawing function needs the image height in points. renderImage opens the
 * painter and hands it to a callback, in which these functions can work in points at either
 * density. drawGlyph returns the box that drawBadge needs, so the glyph comes before its badge.
 */
#include "App/MenuBar/Qt/StatusItemDrawing.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "App/MenuBar/StatusItemLayout.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere::StatusItemDrawing {

Glyphs makeGlyphs(const std::vector<std::string>& names, const QFont& font) {
    Glyphs glyphs;
    // A QFont sized in points reports a pixel size of -1, and one sized in pixels a point size of
    // -1, so the one that was set is used.
    const double pointSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    std::optional<double> widest;
    for (const std::string& name : names) {
        auto image = SymbolImages::load(name, pointSize, SymbolWeight::regular, 1);
        auto image2x = SymbolImages::load(name, pointSize, SymbolWeight::regular, 2);
        // One missing density drops the whole symbol, so it does not widen the slot either.
        if (!image || !image2x) {
            continue;
        }
        // Measured as drawn: the drawing's width at that height, not the
        // whole pixels its image was rounded up to.
        const QSizeF size(SymbolImages::width(name, pointSize).value_or(0), pointSize);
        glyphs.images[name] = Glyph{size, std::move(*image), std::move(*image2x)};
        widest = std::max(widest.value_or(0.0), size.width());
    }
    // `widest` is still empty when nothing loaded, which keeps "no symbol" apart from a symbol of
    // width 0.
    glyphs.slotWidth = StatusItemLayout::glyphSlotWidth(widest, pointSize);
    return glyphs;
}

double widestTextWidth(const std::vector<std::string>& texts, const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const std::string& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(qText(text)));
    }
    // An advance of 23.2 gives 24, so the slot is never a fraction narrower than its text.
    return std::ceil(widest);
}

QString qText(const std::string& text) {
    // The length is passed along, so a zero byte inside the text does not end it.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Ink inkFor(StatusLevel status, const PanelInk& panel) {
    const QColor ink = toQColor(panel.ink);
    if (status == StatusLevel::normal) {
        return {true, ink, ink};
    }
    // Seen on the panel, not in the app's windows: the app's own look plays
    // no part.
    return {false, ink, toQColor(Theme::nsColor(Theme::status(status)), panel.appearance)};
}

QImage renderImage(const QSizeF& size, qreal scale, const std::function<void(QPainter&)>& draw) {
    // Rounded up so that a fractional size loses no edge: 22.5 points make 23 pixels at scale 1
    // and 45 at scale 2.
    QImage image(static_cast<int>(std::ceil(size.width() * scale)),
                 static_cast<int>(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, which takes its scale from points to pixels from the image.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter);
    return image;
}

QRectF toQt(const LayoutRect& rect, double imageHeight) {
    // The bottom edge is given and the top edge wanted: in an image 22 high, y 4 with height 10
    // puts the top at 22 - 4 - 10 = 8.
    return {rect.x, imageHeight - rect.y - rect.height, rect.width, rect.height};
}

QPointF toQt(const LayoutPoint& point, double imageHeight) {
    return {point.x, imageHeight - point.y};
}

LayoutRect drawGlyph(QPainter& painter, double imageHeight, const Glyph& glyph,
                     const LayoutRect& graphic, const Ink& ink, qreal scale) {
    const LayoutRect box = StatusItemLayout::glyphBox(graphic, glyph.size.width());
    const LayoutPoint origin = StatusItemLayout::glyphOrigin(box, glyph.size.height());
    const QImage& source = scale > 1 ? glyph.image2x : glyph.image;
    // The image's own logical size, which can exceed glyph.size by the rounding to whole pixels.
    // Drawing at that size avoids rescaling the symbol; the target is anchored at the glyph's
    // top-left corner.
    const QSizeF drawn = source.deviceIndependentSize();
    const QRectF target(toQt(LayoutPoint{origin.x, origin.y + glyph.size.height()}, imageHeight),
                        drawn);
    // Symbols are drawn black; a template in another ink, or a status
    // colour, is the same coverage in that colour.
    painter.drawImage(target, ink.graphic == QColor(Qt::black)
                                  ? source
                                  : SymbolImages::tinted(source, ink.graphic));
    return box;
}

// Leaves its pen and brush set on the painter, while drawBadge and drawText restore theirs.
void drawPie(QPainter& painter, double imageHeight, const StatusItemLayout::Pie& pie,
             const QColor& ink) {
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(toQt(pie.circle, imageHeight));
    if (pie.sweepDegrees) {
        const QPointF centre = toQt(pie.centre, imageHeight);
        const double r = pie.wedgeRadius;
        QPainterPath wedge(centre);
        // Qt counts angles anticlockwise from three o'clock, so 90 starts at the top and the minus
        // sign runs clockwise: a sweep of 90 fills the top right quarter.
        wedge.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90, -*pie.sweepDegrees);
        wedge.closeSubpath();
        painter.fillPath(wedge, ink);
    }
}

void drawBadge(QPainter& painter, double imageHeight, const LayoutRect& box, const QColor& color) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(toQt(StatusItemLayout::badgeRect(box), imageHeight));
    painter.restore();
}

void drawText(QPainter& painter, double imageHeight, const QFont& font, const QString& text,
              LayoutPoint origin, const QColor& color) {
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Qt places text by its baseline, which lies the font's descent above the bottom of the box.
    painter.drawText(QPointF(origin.x, imageHeight - origin.y - metrics.descent()), text);
    painter.restore();
}

}  // namespace quillmere::StatusItemDrawing
