/*
 * Works out the widths, boxes and points of status-item images, without painting and without
 * keeping any state. The first part serves wide items, where a graphic stands beside the text; a
 * width of 0 there means a part is absent and takes its gap with it. The second part serves square
 * cells, where captionedSquare() splits the cell and squareLine() and squareBadge() build on that
 * split. Positions are mostly rounded to whole units so that edges stay sharp.
 */
#include "App/MenuBar/StatusItemLayout.h"

#include <algorithm>
#include <cmath>

#include "DesignSystem/Theme.h"

namespace quillmere::StatusItemLayout {

namespace MB = Theme::MenuBar;

double glyphSlotWidth(std::optional<double> widestSymbolWidth, double pointSize) {
    // The 0 tells the width functions below that there is no glyph, so they leave out its gap too.
    if (!widestSymbolWidth) {
        return 0;
    }
    return MB::glyphSlot(*widestSymbolWidth, pointSize);
}

double graphicWidth(Graphic graphic, double glyphSlot) {
    switch (graphic) {
        case Graphic::sparkline:
            return MB::sparklineWidth;
        case Graphic::tinyBar:
            return MB::tinyBarWidth;
        case Graphic::pie:
            return MB::pieDiameter;
        case Graphic::glyph:
            return glyphSlot;
    }
    // Reached only for a value outside the enum. With no default case, a compiler can warn when a
    // new graphic is not handled.
    return 0;
}

double composedWidth(double textWidth, double graphicWidth) {
    // A text of 30 and a graphic of 16 make 50; the text alone stays 30.
    const double gap = textWidth > 0 && graphicWidth > 0 ? MB::glyphSpacing : 0;
    return textWidth + graphicWidth + gap;
}

double twoLineTextWidth(double stackedTextWidth, double singleTextWidth, double glyphWidth) {
    if (glyphWidth > 0) {
        // With stacked texts 22 wide and a single value 28 wide, the item reserves 28, so its
        // length holds when it switches between the two.
        return std::max(stackedTextWidth, singleTextWidth);
    }
    return stackedTextWidth;
}

double twoLineWidth(double textWidth, double glyphWidth, double prefixWidth) {
    // Text 20, glyph 16 and prefix 8 make 20 + 16 + 4 + 8 + 2 = 50. twoLinePrefixX() repeats the
    // glyph's gap, so the two must change together.
    return textWidth + glyphWidth + (glyphWidth > 0 ? MB::glyphSpacing : 0) + prefixWidth +
           (prefixWidth > 0 ? 2 : 0);
}

LayoutRect glyphBox(const LayoutRect& graphic, double imageWidth) {
    // An image 13 wide in a slot 18 wide from 0 starts at 9 - 6.5 = 2.5, rounded to 3.
    return {roundHalfAway(graphic.midX() - imageWidth / 2), graphic.minY(), imageWidth,
            graphic.height};
}

LayoutPoint glyphOrigin(const LayoutRect& box, double imageHeight) {
    return {box.minX(), roundHalfAway(box.midY() - imageHeight / 2)};
}

LayoutRect badgeRect(const LayoutRect& box) {
    // The offsets place the badge's bottom-left corner, not its centre: for a box ending at 16 and
    // 22 that is (12, 14).
    return {box.maxX() - 4, box.maxY() - 8, MB::badgeDiameter, MB::badgeDiameter};
}

LayoutPoint rightAlignedText(double imageWidth, double imageHeight, double textWidth,
                             double textHeight) {
    // The width is rounded up so that the text cannot run past the right edge: 23.4 in an image 60
    // wide starts at 36.
    return {imageWidth - std::ceil(textWidth), roundHalfAway(imageHeight / 2 - textHeight / 2)};
}

std::vector<LayoutPoint> sparklinePoints(const std::vector<std::uint8_t>& levels,
                                         const LayoutRect& graphic) {
    std::vector<LayoutPoint> points;
    // A single level would make the step below divide by zero, and an empty list would wrap the
    // unsigned size.
    if (levels.size() < 2) {
        return points;
    }
    const LayoutRect r = graphic.insetBy(0, 4);
    const double step = r.width / static_cast<double>(levels.size() - 1);
    points.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // In a graphic 22 high the inset leaves 14, so level 10 lies at 4 + 5 = 9 and level 28
        // touches the top.
        points.push_back({r.minX() + step * static_cast<double>(i), r.minY() + levels[i] / 2.0});
    }
    return points;
}

TinyBar tinyBar(std::optional<float> fraction, const LayoutRect& graphic) {
    const LayoutRect r = graphic.insetBy(0, 4);
    TinyBar bar{r.insetBy(0.5, 0.5), std::nullopt};
    // Tested before the clamp, which would let a NaN through.
    if (fraction && std::isfinite(*fraction)) {
        const LayoutRect f = r.insetBy(1.5, 1.5);
        const double filled = std::clamp(static_cast<double>(*fraction), 0.0, 1.0);
        // In a graphic 22 high the fill has 22 - 8 - 3 = 11 to grow in, and a fraction of 0.5
        // gives 5.5, rounded to 6. A fraction of 0 gives a fill of no height, not a missing one.
        bar.fill = LayoutRect{f.minX(), f.minY(), f.width, roundHalfAway(f.height * filled)};
    }
    return bar;
}

Pie pie(std::optional<float> fraction, const LayoutRect& graphic) {
    const double d = MB::pieDiameter;
    const LayoutRect c{graphic.minX(), roundHalfAway(graphic.midY() - d / 2), d, d};
    Pie result{c.insetBy(0.5, 0.5), {c.midX(), c.midY()}, 4.5, std::nullopt};
    // At 0 the sweep stays empty, so there is no wedge; 0.25 gives 90 degrees, and above 1 it
    // stays at 360.
    if (fraction && std::isfinite(*fraction) && *fraction > 0) {
        result.sweepDegrees = 360.0 * std::min(static_cast<double>(*fraction), 1.0);
    }
    return result;
}

double twoLineLineHeight(double ascent, double descent) {
    return std::ceil(ascent + descent);
}

double twoLineBaselineY(double imageHeight, double lineHeight, int line) {
    const double top = roundHalfAway((imageHeight + 2 * lineHeight) * 0.5) - 1;
    return top - lineHeight * (line + 1);
}

double twoLinePrefixX(double glyphWidth) {
    return glyphWidth > 0 ? glyphWidth + MB::glyphSpacing : 0;
}

namespace {

// Between a cell's edge and what it draws.
constexpr double squareMargin = 1;

}  // namespace

SquareCell captionedSquare(double side) {
    const double inner = side - 2 * squareMargin;
    // Capitals a quarter of the cell high (6 px in a 22-pixel cell), then
    // two pixels of air in cells from 22 up, one below.
    const double band = roundHalfAway(side / 4);
    const double gap = side >= 22 ? 2 : 1;
    const LayoutRect caption{squareMargin, side - squareMargin - band, inner, band};
    // The content gets what the band and gap leave. A cell of 22 has a band of 6 from 15 and
    // content 12 high from 1; a cell of 16 has a band of 4 from 11 and content 9 high.
    const LayoutRect content{squareMargin, squareMargin, inner,
                             caption.minY() - gap - squareMargin};
    return {caption, content};
}

LayoutRect squareLine(double side, int line) {
    const LayoutRect content = captionedSquare(side).content;
    // Rounded down so both lines are equally high; an odd unit becomes the gap between them.
    // Content 9 high gives lines of 4 at 1 and 6.
    const double height = std::floor(content.height / 2);
    const double gap = content.height - 2 * height;
    return {content.minX(), line == 0 ? content.minY() + height + gap : content.minY(),
            content.width, height};
}

LayoutRect squareSymbol(double side) {
    return {squareMargin, squareMargin, side - 2 * squareMargin, side - 2 * squareMargin};
}

LayoutRect squareBadge(double side, bool captioned) {
    // Inside the cell's air, so it never touches the next cell's drawing.
    const double d = MB::badgeDiameter;
    const double right = side - squareMargin;
    if (captioned) {
        const LayoutRect band = captionedSquare(side).caption;
        return {right - d, roundHalfAway(band.midY() - d / 2), d, d};
    }
    // The cell is square, so the same distance serves for the right edge and the top.
    return {right - d, right - d, d, d};
}

std::vector<LayoutPoint> squareSparklinePoints(const std::vector<std::uint8_t>& levels,
                                               const LayoutRect& area, double fullLevel) {
    std::vector<LayoutPoint> points;
    // Written as a negation so that a NaN is refused along with 0 and below, before the division.
    if (levels.size() < 2 || !(fullLevel > 0)) {
        return points;
    }
    const double step = area.width / static_cast<double>(levels.size() - 1);
    points.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Capped so the line stays inside the area; levels are unsigned and need no lower bound.
        const double level = std::min(static_cast<double>(levels[i]), fullLevel);
        points.push_back({area.minX() + step * static_cast<double>(i),
                          area.minY() + area.height * level / fullLevel});
    }
    return points;
}

TinyBar squareBar(std::optional<float> fraction, const LayoutRect& area) {
    // As high as the wide item's bar is wide, across the content's middle.
    const double height = std::min(area.height, 8.0);
    // In a cell of 22 the content spans 1 to 13, so a bar 8 high starts at 7 - 4 = 3.
    const LayoutRect r{area.minX(), roundHalfAway(area.midY() - height / 2), area.width, height};
    TinyBar bar{r.insetBy(0.5, 0.5), std::nullopt};
    if (fraction && std::isfinite(*fraction)) {
        const LayoutRect f = r.insetBy(1.5, 1.5);
        const double filled = std::clamp(static_cast<double>(*fraction), 0.0, 1.0);
        // Only the width follows the fraction: 20 across leaves 17 inside the outline, and 0.5
        // fills 8.5, rounded to 9.
        bar.fill = LayoutRect{f.minX(), f.minY(), roundHalfAway(f.width * filled), f.height};
    }
    return bar;
}

Pie squarePie(std::optional<float> fraction, const LayoutRect& area) {
    const double d = std::floor(std::min(area.width, area.height));
    const LayoutRect c{roundHalfAway(area.midX() - d / 2), roundHalfAway(area.midY() - d / 2), d,
                       d};
    // The wedge keeps the wide pie's distance from the edge, where 13 / 2 - 2 is 4.5; content 20
    // by 12 gives a circle of 12 and a wedge radius of 4.
    Pie result{c.insetBy(0.5, 0.5), {c.midX(), c.midY()}, d / 2 - 2, std::nullopt};
    if (fraction && std::isfinite(*fraction) && *fraction > 0) {
        result.sweepDegrees = 360.0 * std::min(static_cast<double>(*fraction), 1.0);
    }
    return result;
}

}  // namespace quillmere::StatusItemLayout
