/*
 * Paints a status item as two small text lines or as one larger value beside a glyph, in an image
 * of fixed size. The constructor measures the spec's widest texts once and settles the size, so
 * the width holds while the values change. image() then runs draw() at scale 1 and 2 over the same
 * logical size.
 */
#include "App/MenuBar/Qt/TwoLineRenderer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "App/MenuBar/StatusItemLayout.h"
#include "App/Models/SparklineLevels.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

using namespace StatusItemDrawing;
namespace L = StatusItemLayout;

TwoLineRenderer::TwoLineRenderer(const RendererSpec& spec)
    : font_(Theme::Typography::menuBarStacked()),
      singleFont_(Theme::Typography::menuBarValue()),
      prefixes_(spec.linePrefixes) {
    prefixWidth_ = widestTextWidth(spec.linePrefixes, font_);
    // Made before the widths below, which both take in the glyph slot.
    glyphs_ = makeGlyphs(spec.stackedSymbols, singleFont_);
    std::vector<std::string> stacked = spec.widestTexts;
    stacked.insert(stacked.end(), spec.widestSecondaryTexts.begin(),
                   spec.widestSecondaryTexts.end());
    // The main texts are measured in both fonts, because draw() may show them stacked or alone;
    // the secondary ones appear only stacked.
    const double textWidth =
        L::twoLineTextWidth(widestTextWidth(stacked, font_),
                            widestTextWidth(spec.widestTexts, singleFont_), glyphs_.slotWidth);
    size_ = QSizeF(L::twoLineWidth(textWidth, glyphs_.slotWidth, prefixWidth_),
                   std::ceil(statusBarThickness));
}

ItemImage TwoLineRenderer::image(const ItemContent& content) const {
    ItemImage result;
    result.isTemplate = content.status == StatusLevel::normal;
    result.image = renderImage(size_, 1, [&](QPainter& p) { draw(p, content, 1); });
    result.image2x = renderImage(size_, 2, [&](QPainter& p) { draw(p, content, 2); });
    return result;
}

void TwoLineRenderer::draw(QPainter& painter, const ItemContent& content, qreal scale) const {
    const double w = size_.width();
    const double h = size_.height();
    const Ink ink = inkFor(content.status, panelInk());
    const double glyphWidth = glyphs_.slotWidth;

    if (content.symbol) {
        // A symbol for which the constructor made no image is skipped. Its slot stays blank and
        // the texts do not move, as they are set from the right edge.
        if (const auto found = glyphs_.images.find(*content.symbol);
            found != glyphs_.images.end()) {
            const LayoutRect box =
                drawGlyph(painter, h, found->second, {0, 0, glyphWidth, h}, ink, scale);
            if (!ink.isTemplate) {
                drawBadge(painter, h, box, ink.graphic);
            }
        }
    }

    const QString value = qText(content.value.text());
    // The test is on the slot's width, which the spec fixes, not on whether this content has a
    // symbol. Without a slot, a missing secondary value is drawn as a placeholder on the lower
    // line.
    if (!content.secondary && glyphWidth > 0) {
        const QFontMetricsF metrics(singleFont_);
        drawText(painter, h, singleFont_, value,
                 L::rightAlignedText(w, h, metrics.horizontalAdvance(value),
                                     metrics.ascent() + metrics.descent()),
                 ink.text);
        return;
    }

    const QString secondary =
        qText(content.secondary ? content.secondary->text() : DisplayValue::placeholder().text());
    const QFontMetricsF metrics(font_);
    const double lineHeight = L::twoLineLineHeight(metrics.ascent(), metrics.descent());
    const QString lines[2] = {value, secondary};
    for (int k = 0; k < 2; ++k) {
        const double y = L::twoLineBaselineY(h, lineHeight, k);
        // There may be fewer prefixes than lines: with one, only the upper line gets it.
        if (static_cast<std::size_t>(k) < prefixes_.size()) {
            drawText(painter, h, font_, qText(prefixes_[static_cast<std::size_t>(k)]),
                     {L::twoLinePrefixX(glyphWidth), y}, ink.graphic);
        }
        // Each line ends at the right edge by its own advance, rounded up: 23.4 in a width of 60
        // starts at 36.
        drawText(painter, h, font_, lines[k],
                 {w - std::ceil(metrics.horizontalAdvance(lines[k])), y}, ink.text);
    }
}

}  // namespace quillmere
