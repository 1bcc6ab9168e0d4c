/*
 * Renders a status item's content into square pictures, with the text sizes worked out once in the
 * constructor and reused at each drawing. The image function runs one drawing routine at two
 * densities and again in the child renderers kept for other cell sides. That routine asks which
 * kind of content suits the cell, then draws a symbol, two stacked lines, or a caption over a
 * value or graphic. Sizes are fitted to typical texts, so longer ones are squeezed horizontally
 * when drawn. Layout rectangles count up from the bottom and the painter counts down from the top,
 * which is why the side enters the conversions.
 */
#include "App/MenuBar/Qt/SquareValueRenderer.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

using namespace StatusItemDrawing;
namespace L = StatusItemLayout;

namespace {

// Drops the fraction of `pixels`, so 8.9 gives an 8 pixel font. The floor of 1 matters because Qt
// rejects a pixel size of zero or less, and a renderer for a small cell leaves its sizes at 0.
QFont sized(QFont font, double pixels) {
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    return font;
}

// The unit after a number is drawn at this share of the number's size.
constexpr double unitShare = 0.7;

// Rounds the share to a whole pixel but stops one below the smallest number size: a number of 12
// gets a unit of 8 (8.4 rounded), while a number of 7 gets 6, not 5.
double unitSize(double numberSize) {
    return std::max(SquareValueRenderer::smallestTextSize - 1, std::round(numberSize * unitShare));
}

// How wide a value is drawn: its number, then its unit a little smaller.
double valueWidth(const std::string& text, const QFont& font, double numberSize) {
    const SquareValueParts parts = squareValueParts(text);
    // Number and unit are measured in their own fonts, as drawValue draws them; measuring the
    // whole text in one font would give a width that the drawing does not have.
    double width = QFontMetricsF(sized(font, numberSize)).horizontalAdvance(qText(parts.number));
    if (!parts.unit.empty()) {
        width +=
            QFontMetricsF(sized(font, unitSize(numberSize))).horizontalAdvance(qText(parts.unit));
    }
    return width;
}

// Height of a capital, not of the whole font: the room for ascenders and descenders would make the
// fitted text needlessly small.
double capitalHeight(const QFont& font, double pixels) {
    return QFontMetricsF(sized(font, pixels)).capHeight();
}

// The largest whole pixel size, down to the smallest, at which every text's
// capitals fit `height` and the text itself `width`.
double fittedSize(const std::vector<std::string>& texts, const QFont& font, double height,
                  double width, bool split) {
    // Starts at twice the height, since a capital is usually well over half its font's pixel size,
    // and goes down a pixel at a time. A height of 9 tries 18, 17 and so on to 8.
    for (double size = std::floor(height * 2); size > SquareValueRenderer::smallestTextSize;
         size -= 1) {
        if (capitalHeight(font, size) > height) {
            continue;
        }
        // `split` measures the text as a value with its smaller unit; captions and marks are
        // measured whole.
        const bool fits = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
            const double w = split
                                 ? valueWidth(text, font, size)
                                 : QFontMetricsF(sized(font, size)).horizontalAdvance(qText(text));
            return w <= width;
        });
        if (fits) {
            return size;
        }
    }
    // Returned without measuring, so at this size a text may still be wider than `width`. The
    // drawing functions squeeze it then.
    return SquareValueRenderer::smallestTextSize;
}

// The size is chosen for the values seen most of the time, so they are as
// large as can be; the rare widest ones ("100%") are narrowed a little
// instead. An item of percentages sizes for them alone.
std::vector<std::string> typicalSquareTexts(const RendererSpec& spec) {
    const auto percent = [](const std::string& text) {
        return !text.empty() && text.back() == '%';
    };
    // The check for an empty list is needed because all_of is true of no elements, which would
    // size an item with no known texts for percentages alone.
    if (!spec.widestTexts.empty() &&
        std::all_of(spec.widestTexts.begin(), spec.widestTexts.end(), percent)) {
        return {"88%"};
    }
    // The escaped bytes are the degree sign in UTF-8. One sample for each kind of unit, since
    // their letters differ in width.
    return {"88%", "8.8M", "88\xC2\xB0", "88W"};
}

// Narrow, heavy letters read best a few pixels high.
QFont cellFont() {
    QFont font = Theme::Typography::menuBarValue();
    font.setStretch(QFont::Condensed);
    font.setWeight(QFont::Bold);
    return font;
}

// Draws `text` with its baseline's left end at `x`, `baseline` (painter
// coordinates), squeezed by `squeeze`.
void drawSqueezed(QPainter& painter, const QFont& font, const QString& text, double x,
                  double baseline, double squeeze, const QColor& ink) {
    painter.save();
    painter.setFont(font);
    painter.setPen(ink);
    // Moves before scaling, so that the squeeze narrows the text about its own left end and leaves
    // `x` itself unscaled. The height stays as it is.
    painter.translate(x, baseline);
    painter.scale(squeeze, 1);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

// `side` lets toQt turn the bottom-up rectangle into painter coordinates; without a pen the dot
// has no outline to widen it.
void drawDot(QPainter& painter, double side, const LayoutRect& rect, const QColor& color) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(toQt(rect, side));
    painter.restore();
}

}  // namespace

// The cell is laid out from `side_`, the side rounded up, so `side_` has to stay declared before
// `cell_` in the class: members are initialised in the order of declaration.
SquareValueRenderer::SquareValueRenderer(const RendererSpec& spec, ItemStyle style,
                                         std::string caption, double side,
                                         const std::vector<double>& otherSides)
    : spec_(spec),
      style_(style),
      caption_(std::move(caption)),
      side_(std::ceil(side)),
      cell_(L::captionedSquare(side_)),
      font_(cellFont()) {
    // The children get no other sides of their own, which ends the recursion after one level. They
    // take `caption_` because the parameter has been moved from by now.
    for (const double other : otherSides) {
        otherSides_.push_back(std::make_unique<SquareValueRenderer>(spec, style, caption_, other));
    }
    // A cell this small has no caption, so the sizes below stay 0. The children are made before
    // this return, as they may be for larger cells.
    if (side_ < smallestCaptionedSide) {
        return;
    }
    // Fitted to the whole list of captions, not to this item's own, so items with cells of the
    // same side get captions of the same size.
    captionSize_ =
        fittedSize(squareCaptions(), font_, cell_.caption.height, cell_.caption.width, false);
    valueSize_ = fittedSize(typicalSquareTexts(spec_), font_, cell_.content.height,
                            cell_.content.width, true);
    if (style_ == ItemStyle::twoLine) {
        const LayoutRect line = L::squareLine(side_, 0);
        // The marks are small capitals or arrows, the height of the caption's.
        markSize_ = fittedSize({"M"}, font_, std::round(line.height * 0.6), line.width, false);
        // The wider of the two marks is taken off the line's width, so both lines share one number
        // size. With marks 5 and 7 wide on a line of 22, the values are fitted to 15.
        double markWidth = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string mark = squareLineMark(spec_, i);
            if (!mark.empty()) {
                markWidth =
                    std::max(markWidth,
                             QFontMetricsF(sized(font_, markSize_)).horizontalAdvance(qText(mark)));
            }
        }
        lineSize_ =
            fittedSize(typicalSquareTexts(spec_), font_, line.height, line.width - markWidth, true);
    }
}

// Whether a second value is there counts, not only the style, so a two-line item can change its
// layout from one content to the next.
SquareCellContent SquareValueRenderer::contentFor(const ItemContent& content) const {
    return squareCellContent(side_, style_, content.secondary.has_value());
}

ItemImage SquareValueRenderer::image(const ItemContent& content) const {
    ItemImage result;
    // A picture of normal status is a template; any other status carries colour of its own.
    result.isTemplate = content.status == StatusLevel::normal;
    result.image = renderImage(size(), 1, [&](QPainter& p) { draw(p, content); });
    result.image2x = renderImage(size(), 2, [&](QPainter& p) { draw(p, content); });
    for (const auto& other : otherSides_) {
        // A child does not follow this renderer's ink by itself, so it is handed over before each
        // drawing; otherwise the child would draw with the ink it had before.
        other->setPanelInk(panelInk());
        result.otherSizes.push_back(
            renderImage(other->size(), 1, [&](QPainter& p) { other->draw(p, content); }));
    }
    return result;
}

// Coordinates are those of the cell whatever the density, since renderImage is given the scale.
// The badge comes last in each branch, so it lies over what was drawn before.
void SquareValueRenderer::draw(QPainter& painter, const ItemContent& content) const {
    const Ink ink = inkFor(content.status, panelInk());
    const bool badged = !ink.isTemplate;
    switch (contentFor(content)) {
        case SquareCellContent::symbol:
            if (!drawSymbol(painter, content, ink.graphic)) {
                // Nothing to stand for the item: its value, as best it fits.
                drawValue(painter, squareValueText(content.value), L::squareSymbol(side_),
                          smallestTextSize, {});
            }
            if (badged) {
                drawDot(painter, side_, L::squareBadge(side_, false), ink.graphic);
            }
            return;
        case SquareCellContent::twoLines: {
            // Under the caption, as every other item, so the two numbers
            // say what they are.
            drawCaption(painter, badged);
            // Stands in for a missing second value, so that the line is never read from an empty
            // optional.
            const DisplayValue second = content.secondary.value_or(DisplayValue::placeholder());
            drawValue(painter, squareValueText(content.value), L::squareLine(side_, 0), lineSize_,
                      squareLineMark(spec_, 0));
            drawValue(painter, squareValueText(second), L::squareLine(side_, 1), lineSize_,
                      squareLineMark(spec_, 1));
            if (badged) {
                drawDot(painter, side_, L::squareBadge(side_, true), ink.graphic);
            }
            return;
        }
        case SquareCellContent::captioned:
            break;
    }
    drawCaption(painter, badged);
    // A two-line item that gets here is drawn with its first value alone, in the larger size of a
    // single value.
    const bool textStyle = style_ == ItemStyle::glyphValue || style_ == ItemStyle::twoLine;
    if (textStyle) {
        drawValue(painter, squareValueText(content.value), cell_.content, valueSize_, {});
    } else {
        drawGraphic(painter, content, cell_.content, ink.graphic);
    }
    if (badged) {
        drawDot(painter, side_, L::squareBadge(side_, true), ink.graphic);
    }
}

// Measures mark, number and unit separately, then places them from left to right on one baseline.
// Only the number and unit are squeezed; the mark keeps its width and its place at the area's left
// edge.
void SquareValueRenderer::drawValue(QPainter& painter, const std::string& text,
                                    const LayoutRect& area, double numberSize,
                                    const std::string& mark) const {
    const SquareValueParts parts = squareValueParts(text);
    const QFont numberFont = sized(font_, numberSize);
    const QFont unitFont = sized(font_, unitSize(numberSize));
    // `markSize_` is 0 unless the constructor fitted two lines, and the number's size serves
    // instead.
    const QFont markFont = sized(font_, markSize_ > 0 ? markSize_ : numberSize);
    const QString number = qText(parts.number);
    const QString unit = qText(parts.unit);
    const QString markText = qText(mark);
    const double markWidth = mark.empty() ? 0 : QFontMetricsF(markFont).horizontalAdvance(markText);
    const double numberWidth = QFontMetricsF(numberFont).horizontalAdvance(number);
    const double unitWidth = unit.isEmpty() ? 0 : QFontMetricsF(unitFont).horizontalAdvance(unit);
    const double room = area.width - markWidth;
    const double width = numberWidth + unitWidth;
    // A value wider than the cell ("100%", "888M") is narrowed to fit
    // rather than cut.
    const double squeeze = width > room ? room / width : 1.0;
    // The digits' height centred in the area; digits sit on the baseline.
    const double capitals = QFontMetricsF(numberFont).capHeight();
    // Turns the bottom-up area into a painter baseline. In a cell of 24, an area from 2 up with
    // height 12 and capitals of 8 gives 24 - (2 + 2) = 20, so the digits fill 12 to 20 from the
    // top.
    const double baseline = side_ - (area.minY() + std::round((area.height - capitals) / 2));
    const QColor ink = templateInk();
    // After a mark the value follows it closely, so the two read as one;
    // alone it is centred.
    double x =
        area.minX() + markWidth + (mark.empty() ? std::round((room - width * squeeze) / 2) : 0.0);
    if (!mark.empty()) {
        drawSqueezed(painter, markFont, markText, area.minX(), baseline, 1, ink);
    }
    drawSqueezed(painter, numberFont, number, x, baseline, squeeze, ink);
    // Advances by the squeezed width, or a gap would open before the unit. A number 24 wide with a
    // unit of 6 in a room of 20 is squeezed by 2/3, so the unit starts 16 further on.
    x += numberWidth * squeeze;
    if (!unit.isEmpty()) {
        drawSqueezed(painter, unitFont, unit, x, baseline, squeeze, ink);
    }
}

void SquareValueRenderer::drawCaption(QPainter& painter, bool badged) const {
    if (caption_.empty()) {
        return;
    }
    const QFont font = sized(font_, captionSize_);
    const QString text = qText(caption_);
    const LayoutRect band = cell_.caption;
    // Beside a badge the caption keeps left of it.
    const double room = badged ? L::squareBadge(side_, true).minX() - band.minX() - 1 : band.width;
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // Narrows the caption only when it is too wide: 20 wide in a room of 15 gives 0.75. The badge
    // can thus make the same caption narrower than it is without one.
    const double squeeze = width > room ? room / width : 1.0;
    const double x = band.minX() + std::round((room - width * squeeze) / 2);
    drawSqueezed(painter, font, text, x, side_ - band.minY(), squeeze, templateInk());
}

void SquareValueRenderer::drawGraphic(QPainter& painter, const ItemContent& content,
                                      const LayoutRect& area, const QColor& ink) const {
    painter.save();
    switch (style_) {
        case ItemStyle::sparkline: {
            // Does not depend on `side_`, so the renderers for other cell sides pass the same full
            // level for the same samples.
            const double fullLevel = (statusBarThickness - 8) * 2;
            // Inset by the line's width, so its ends and peaks stay inside.
            const auto points =
                L::squareSparklinePoints(content.sparkline, area.insetBy(1, 1), fullLevel);
            if (!points.empty()) {
                QPainterPath path(toQt(points.front(), side_));
                for (std::size_t i = 1; i < points.size(); ++i) {
                    path.lineTo(toQt(points[i], side_));
                }
                painter.setPen(
                    QPen(ink, Theme::Stroke::line, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            break;
        }
        case ItemStyle::tinyBar: {
            const L::TinyBar bar = L::squareBar(content.fraction, area);
            QColor outline = ink;
            // Replaces the ink's own opacity, and on a copy, so the fill below keeps the full ink.
            outline.setAlphaF(0.5);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(toQt(bar.outline, side_), 1.5, 1.5);
            if (bar.fill) {
                painter.fillRect(toQt(*bar.fill, side_), ink);
            }
            break;
        }
        case ItemStyle::miniPie: {
            const L::Pie pie = L::squarePie(content.fraction, area);
            drawPie(painter, side_, pie, ink);
            break;
        }
        // Nothing to do for the text styles: draw sends them to drawValue.
        case ItemStyle::glyphValue:
        case ItemStyle::twoLine:
            break;
    }
    painter.restore();
}

// Tries the content's own symbol first, then the item's symbols, then its stacked ones, and paints
// the first that has a width. A false result makes draw fall back to the value's text.
bool SquareValueRenderer::drawSymbol(QPainter& painter, const ItemContent& content,
                                     const QColor& ink) const {
    std::vector<std::string> candidates;
    if (content.symbol) {
        candidates.push_back(*content.symbol);
    }
    candidates.insert(candidates.end(), spec_.symbols.begin(), spec_.symbols.end());
    candidates.insert(candidates.end(), spec_.stackedSymbols.begin(), spec_.stackedSymbols.end());
    const LayoutRect room = L::squareSymbol(side_);
    for (const std::string& name : candidates) {
        const std::optional<double> width = SymbolImages::width(name, room.height);
        // Also keeps a zero width out of the division below.
        if (!width || *width <= 0) {
            continue;
        }
        // A wide symbol (a battery) as high as the cell's width lets it be.
        const double height = std::floor(room.height * std::min(1.0, room.width / *width));
        // Centred in the whole cell, so top and bottom need no swapping here. In a room 16 by 16
        // of a cell of 24, a symbol 32 wide is drawn 8 high, with its top at 8.
        const QRectF target(room.minX(), std::round((side_ - height) / 2), room.width, height);
        return SymbolImages::paint(painter, name, target, ink);
    }
    return false;
}

ItemImage SquareValueRenderer::leftPart(const ItemImage& wide, double width) {
    ItemImage result;
    result.isTemplate = wide.isTemplate;
    const auto cut = [width](const QImage& image) {
        const qreal ratio = image.devicePixelRatio();
        // QImage::copy counts in device pixels, so the width is scaled first and rounded up to
        // keep a partly covered column: 17.5 points are 18 pixels at density 1 and 35 at density
        // 2.
        QImage part = image.copy(0, 0, static_cast<int>(std::ceil(width * ratio)), image.height());
        // Carries the density over to the part, so it is still measured in points like the picture
        // it came from.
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
    // The 2 points more hold the badge, which passes the slot's right edge: a slot of 16 gives a
    // picture 18 wide.
    const QSizeF size(glyphs.slotWidth + 2, height);
    const Ink ink = inkFor(status, panelInk);
    const auto draw = [&](QPainter& painter, qreal scale) {
        // The badge is placed by the box drawGlyph returns, so the glyph has to be drawn first.
        const LayoutRect box = drawGlyph(painter, height, found->second,
                                         LayoutRect{0, 0, glyphs.slotWidth, height}, ink, scale);
        if (!ink.isTemplate) {
            drawBadge(painter, height, box, ink.graphic);
        }
    };
    result.image = renderImage(size, 1, [&](QPainter& p) { draw(p, 1); });
    result.image2x = renderImage(size, 2, [&](QPainter& p) { draw(p, 2); });
    return result;
}

// Capped at the renderer's own width, so an item with nothing beyond its graphic is not cut wider
// than its picture.
double SquareValueRenderer::graphicSlotWithBadge(const ComposedRenderer& renderer) {
    // The badge's box starts 4 points inside the slot's right edge and is 5
    // wide; the text keeps 4 points away, so 2 points more take nothing else.
    return std::min(renderer.graphicWidth() + 2, renderer.size().width());
}

}  // namespace quillmere
