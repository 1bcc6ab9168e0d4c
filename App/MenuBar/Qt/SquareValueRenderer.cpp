#include "App/MenuBar/Qt/SquareValueRenderer.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

#include "App/MenuBar/StatusItemLayout.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/SparklineLevels.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using namespace StatusItemDrawing;
namespace L = StatusItemLayout;

namespace {

// A point of air on each side, so neighbouring cells' drawings do not touch.
constexpr double margin = 1;

QFont sized(QFont font, double pixels) {
    font.setPixelSize(static_cast<int>(pixels));
    return font;
}

// The largest whole pixel size from `largest` down to the smallest at which
// every text fits `width`.
double fittedSize(const std::vector<std::string>& texts, const QFont& font, double largest, double width) {
    for (double size = largest; size > SquareValueRenderer::smallestTextSize; size -= 1) {
        if (widestTextWidth(texts, sized(font, size)) <= width) {
            return size;
        }
    }
    return SquareValueRenderer::smallestTextSize;
}

// The largest size of a value alone in the square: the menu-bar font's.
double singleSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : 13;
}

// The size is chosen for the values seen most of the time, so they are as
// large as can be; the rare widest ones are narrowed a little instead.
const std::vector<std::string>& typicalSquareTexts() {
    static const std::vector<std::string> texts = {"88%", "8.8M", "88\xC2\xB0", "88W"};
    return texts;
}

}  // namespace

SquareValueRenderer::SquareValueRenderer(const RendererSpec& spec, ItemStyle style)
    : style_(style), font_(Theme::Typography::menuBarValue()) {
    const double side = std::ceil(statusBarThickness);
    size_ = QSizeF(side, side);
    const double room = side - 2 * margin;
    switch (style) {
        case ItemStyle::glyphValue:
            textSize_ = fittedSize(typicalSquareTexts(), font_, singleSize(font_), room);
            break;
        case ItemStyle::twoLine: {
            // Two lines share the height.
            const double largest = std::floor(room / 2);
            textSize_ = fittedSize(typicalSquareTexts(), font_, largest, room);
            if (!spec.stackedSymbols.empty()) {
                singleFont_ =
                    sized(font_, fittedSize(typicalSquareTexts(), font_, singleSize(font_), room));
            }
            break;
        }
        case ItemStyle::tinyBar:
            composed_ = std::make_unique<ComposedRenderer>(spec, ComposedRenderer::Graphic::tinyBar);
            break;
        case ItemStyle::miniPie:
            composed_ = std::make_unique<ComposedRenderer>(spec, ComposedRenderer::Graphic::pie);
            break;
        case ItemStyle::sparkline:
            break;
    }
    if (textSize_ > 0) {
        font_ = sized(font_, textSize_);
    }
}

ItemImage SquareValueRenderer::image(const ItemContent& content) const {
    ItemImage result;
    result.isTemplate = content.status == StatusLevel::normal;
    result.image = renderImage(size_, 1, [&](QPainter& p) { draw(p, content, 1); });
    result.image2x = renderImage(size_, 2, [&](QPainter& p) { draw(p, content, 2); });
    return result;
}

void SquareValueRenderer::draw(QPainter& painter, const ItemContent& content, qreal scale) const {
    const double side = size_.width();
    const Ink ink = inkFor(content.status, panelInk());
    // The value keeps the panel's ink, readable on any panel (yellow text on
    // a light panel is not); the badge carries the status.
    const QColor textInk = templateInk();
    const bool textStyle = style_ == ItemStyle::glyphValue || style_ == ItemStyle::twoLine;
    const QFontMetricsF metrics(font_);
    const double room = side - 2 * margin;
    const auto centredIn = [&](const QFont& font, const QString& text, double baselineFromTop) {
        // A value wider than the square ("100%", "888M") is narrowed to fit
        // rather than cut.
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        const double squeeze = width > room ? room / width : 1.0;
        painter.save();
        painter.setFont(font);
        painter.setPen(textInk);
        // With a badge in the corner the text moves a little to the left.
        const double shift = textStyle && !ink.isTemplate ? 1.5 : 0;
        painter.translate(std::round(((side - width * squeeze) / 2 - shift) * scale) / scale, baselineFromTop);
        painter.scale(squeeze, 1);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
    };
    const auto centred = [&](const QString& text, double baselineFromTop) {
        centredIn(font_, text, baselineFromTop);
    };
    // One line in the middle of the square.
    const auto alone = [&](const QFont& font, const QString& text) {
        const QFontMetricsF m(font);
        centredIn(font, text, std::round((side - (m.ascent() + m.descent())) / 2) + m.ascent());
    };

    switch (style_) {
        case ItemStyle::glyphValue:
            alone(font_, qText(squareValueText(content.value)));
            break;
        case ItemStyle::twoLine: {
            if (!content.secondary && singleFont_) {
                alone(*singleFont_, qText(squareValueText(content.value)));
                break;
            }
            const QString second = qText(squareValueText(content.secondary.value_or(DisplayValue::placeholder())));
            const double line = side / 2;
            const double height = metrics.ascent() + metrics.descent();
            const double inset = std::max(0.0, std::floor((line - height) / 2));
            centred(qText(squareValueText(content.value)), inset + metrics.ascent());
            centred(second, line + inset + metrics.ascent());
            break;
        }
        case ItemStyle::sparkline: {
            const LayoutRect graphic{margin, 0, side - 2 * margin, side};
            const auto points = L::sparklinePoints(content.sparkline, graphic);
            if (!points.empty()) {
                QPainterPath path(toQt(points.front(), side));
                for (std::size_t i = 1; i < points.size(); ++i) {
                    path.lineTo(toQt(points[i], side));
                }
                painter.setPen(QPen(ink.graphic, Theme::Stroke::line, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            if (!ink.isTemplate) {
                drawBadge(painter, side, LayoutRect{0, 0, side, side}, ink.graphic);
            }
            break;
        }
        case ItemStyle::tinyBar:
        case ItemStyle::miniPie: {
            composed_->setPanelInk(panelInk());
            const double width = graphicSlotWithBadge(*composed_);
            const QImage wide = renderImage(composed_->size(), scale,
                                            [&](QPainter& p) { composed_->draw(p, content, scale); });
            const double x = std::round((side - width) / 2);
            painter.drawImage(QRectF(x, 0, width, side), wide,
                              QRectF(0, 0, width * scale, side * scale));
            break;
        }
    }
    if (textStyle && !ink.isTemplate) {
        drawBadge(painter, side, LayoutRect{0, 0, side - 1, side}, ink.graphic);
    }
}

ItemImage SquareValueRenderer::leftPart(const ItemImage& wide, double width) {
    ItemImage result;
    result.isTemplate = wide.isTemplate;
    const auto cut = [width](const QImage& image) {
        const qreal ratio = image.devicePixelRatio();
        QImage part = image.copy(0, 0, static_cast<int>(std::ceil(width * ratio)), image.height());
        part.setDevicePixelRatio(ratio);
        return part;
    };
    result.image = cut(wide.image);
    result.image2x = cut(wide.image2x);
    return result;
}

ItemImage SquareValueRenderer::symbolImage(const std::string& name, StatusLevel status,
                                           const PanelInk& panelInk) {
    const Glyphs glyphs = makeGlyphs({name}, Theme::Typography::menuBarValue());
    const auto found = glyphs.images.find(name);
    ItemImage result;
    result.isTemplate = status == StatusLevel::normal;
    if (found == glyphs.images.end()) {
        return result;
    }
    const double height = std::ceil(statusBarThickness);
    const QSizeF size(glyphs.slotWidth + 2, height);
    const Ink ink = inkFor(status, panelInk);
    const auto draw = [&](QPainter& painter, qreal scale) {
        const LayoutRect box = drawGlyph(painter, height, found->second, LayoutRect{0, 0, glyphs.slotWidth, height},
                                         ink, scale);
        if (!ink.isTemplate) {
            drawBadge(painter, height, box, ink.graphic);
        }
    };
    result.image = renderImage(size, 1, [&](QPainter& p) { draw(p, 1); });
    result.image2x = renderImage(size, 2, [&](QPainter& p) { draw(p, 2); });
    return result;
}

double SquareValueRenderer::graphicSlotWithBadge(const ComposedRenderer& renderer) {
    // The badge's box starts 4 points inside the slot's right edge and is 5
    // wide; the text keeps 4 points away, so 2 points more take nothing else.
    return std::min(renderer.graphicWidth() + 2, renderer.size().width());
}

}  // namespace quillmere
