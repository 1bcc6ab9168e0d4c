/*
 * Holds what surrounds the drawing of a status item: keeping the panel's ink, choosing the
 * renderer class for a style, and laying a halo under a finished picture. outlined works on the
 * pixels of an ItemImage already drawn and returns a new one, leaving its argument as it was. Both
 * densities and the other sizes get the halo, so a tray may pick any of them.
 */
#include "App/MenuBar/Qt/StatusItemRenderer.h"

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/TwoLineRenderer.h"
#include "DesignSystem/Qt/QtColor.h"

#include <QPainter>

#include <algorithm>

namespace quillmere {

void StatusItemRenderer::setPanelInk(const PanelInk& ink) {
    panelInk_ = ink;
    // Kept converted beside panelInk_; the two must change together or templateInk() would name an
    // old colour.
    templateInk_ = toQColor(ink.ink);
}

namespace {

// `image` with `colour` wherever anything lies within `radius` pixels of
// it, under what is drawn.
QImage withOutline(const QImage& image, const QColor& colour, int radius) {
    // Pixel for pixel: both are drawn at one pixel per pixel here.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2 left on, the drawImage below would paint the source at half size.
    source.setDevicePixelRatio(1);
    const int w = source.width();
    const int h = source.height();
    // As large as the source, with no margin added: the part of an outline that would fall beyond
    // the edge is dropped.
    QImage outline(w, h, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(outline.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The strongest alpha nearby, not a sum, so overlapping neighbours do not darken the
            // outline and soft edges stay soft.
            int coverage = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int sy = y + dy;
                if (sy < 0 || sy >= h) {
                    continue;
                }
                const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    // The added radius rounds the disc out. Radius 1 has the limit 2 and takes in
                    // the diagonal neighbours; radius 2 has the limit 6, so (1, 2) with 5 is in
                    // and (2, 2) with 8 is out.
                    if (sx >= 0 && sx < w && dx * dx + dy * dy <= radius * radius + radius) {
                        coverage = std::max(coverage, qAlpha(row[sx]));
                    }
                }
            }
            QColor c = colour;
            // Scales the colour's own alpha: coverage 128 on a colour of alpha 128 gives 64.
            c.setAlpha(coverage * colour.alpha() / 255);
            out[x] = qPremultiply(c.rgba());
        }
    }
    QPainter painter(&outline);
    painter.drawImage(0, 0, source);
    painter.end();
    outline.setDevicePixelRatio(image.devicePixelRatio());
    return outline;
}

}  // namespace

ItemImage outlined(const ItemImage& picture, const PanelInk& ink) {
    if (!ink.halo) {
        return picture;
    }
    const QColor colour = toQColor(*ink.halo);
    ItemImage result = picture;
    // One point wide at either density.
    result.image = withOutline(picture.image, colour, 1);
    result.image2x = withOutline(picture.image2x, colour, 2);
    for (QImage& other : result.otherSizes) {
        other = withOutline(other, colour, 1);
    }
    return result;
}

std::unique_ptr<StatusItemRenderer> makeRenderer(const RendererSpec& spec, ItemStyle style) {
    using Graphic = ComposedRenderer::Graphic;
    switch (style) {
        case ItemStyle::glyphValue:
            return std::make_unique<ComposedRenderer>(spec, Graphic::glyph);
        case ItemStyle::sparkline:
            return std::make_unique<ComposedRenderer>(spec, Graphic::sparkline);
        case ItemStyle::tinyBar:
            return std::make_unique<ComposedRenderer>(spec, Graphic::tinyBar);
        case ItemStyle::miniPie:
            return std::make_unique<ComposedRenderer>(spec, Graphic::pie);
        case ItemStyle::twoLine:
            return std::make_unique<TwoLineRenderer>(spec);
    }
    // Reached only by a value that no case above names; it falls back to glyph and value.
    return std::make_unique<ComposedRenderer>(spec, Graphic::glyph);
}

}  // namespace quillmere
