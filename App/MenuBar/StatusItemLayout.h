#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "App/Models/LayoutRect.h"

namespace quillmere {

// The arithmetic of status-item images, apart from the painting: the widths
// fixed once per renderer from measured texts and symbols, and every rectangle
// and point an image is drawn at. All coordinates have their origin at the
// image's bottom-left corner, y growing upwards; the painter flips once.
namespace StatusItemLayout {

// The graphic a composed item draws left of its value.
enum class Graphic { glyph, sparkline, tinyBar, pie };

// The slot width shared by every symbol of an item: 0 when no symbol loaded,
// else the narrow, wide or measured slot for the widest of them.
double glyphSlotWidth(std::optional<double> widestSymbolWidth, double pointSize);

// The width of a composed item's graphic slot; `glyphSlot` is used for the
// glyph graphic only.
double graphicWidth(Graphic graphic, double glyphSlot);

// Text and graphic side by side, 4 points apart when both have a width.
double composedWidth(double textWidth, double graphicWidth);

// The text width of a two-line item: its stacked texts, raised to the value
// drawn alone in the larger font when a glyph can stand beside it.
double twoLineTextWidth(double stackedTextWidth, double singleTextWidth, double glyphWidth);

// Glyph, prefixes and the two lines: 4 points after a glyph, 2 after
// prefixes.
double twoLineWidth(double textWidth, double glyphWidth, double prefixWidth);

// The box a glyph of `imageWidth` is centred in, within the graphic slot.
LayoutRect glyphBox(const LayoutRect& graphic, double imageWidth);

// Where a glyph image of `imageHeight` is drawn in its box (bottom-left).
LayoutPoint glyphOrigin(const LayoutRect& box, double imageHeight);

// The status badge at the top-right corner of a glyph box (or graphic slot).
LayoutRect badgeRect(const LayoutRect& box);

// Where a text of the measured size is drawn right-aligned and vertically
// centred in a W x H image (the bottom-left corner of its box).
LayoutPoint rightAlignedText(double imageWidth, double imageHeight, double textWidth,
                             double textHeight);

// The points of a sparkline, oldest first, each level n being n/2 points above
// the bottom of the graphic inset by 4 vertically; none for fewer than two
// levels.
std::vector<LayoutPoint> sparklinePoints(const std::vector<std::uint8_t>& levels,
                                         const LayoutRect& graphic);

// The bar style: its rounded outline and, with a fraction, the fill from the
// bottom. A fraction that is not a finite number counts as none.
struct TinyBar {
    LayoutRect outline;
    std::optional<LayoutRect> fill;

    friend bool operator==(const TinyBar&, const TinyBar&) = default;
};
TinyBar tinyBar(std::optional<float> fraction, const LayoutRect& graphic);

// The pie style: the circle's stroke rectangle and, for a fraction above 0,
// the wedge's sweep in degrees (clockwise from 12 o'clock, at most 360).
struct Pie {
    LayoutRect circle;  // stroked inset by 0.5 from the 13-point square
    LayoutPoint centre;
    double wedgeRadius = 4.5;
    std::optional<double> sweepDegrees;

    friend bool operator==(const Pie&, const Pie&) = default;
};
Pie pie(std::optional<float> fraction, const LayoutRect& graphic);

// Two stacked lines: their height L from the small font's ascent and
// descent, and the bottom of line k (0 above, 1 below) in an image H high.
double twoLineLineHeight(double ascent, double descent);
double twoLineBaselineY(double imageHeight, double lineHeight, int line);

// Where a line's prefix starts: after the glyph and its gap, else at 0.
double twoLinePrefixX(double glyphWidth);

// --- A square cell `side` pixels large, as most trays give an item. ---

// The parts of a cell that shows a caption over its content: the band the
// caption's capitals fill along the top, and the content below it. A pixel of
// air keeps each side clear of the neighbouring cells.
struct SquareCell {
    LayoutRect caption;
    LayoutRect content;

    friend bool operator==(const SquareCell&, const SquareCell&) = default;
};
SquareCell captionedSquare(double side);

// Line `line` (0 the upper) of two values stacked under a square cell's
// caption, in the caption's content area (captionedSquare).
LayoutRect squareLine(double side, int line);

// The room for the symbol alone in a cell.
LayoutRect squareSymbol(double side);

// The status badge of a cell: at the right end of the caption band, else at
// the top-right corner, within the cell's air.
LayoutRect squareBadge(double side, bool captioned);

// A sparkline across `area`: level n is n / fullLevel of its height above its
// bottom; none for fewer than two levels.
std::vector<LayoutPoint> squareSparklinePoints(const std::vector<std::uint8_t>& levels,
                                               const LayoutRect& area, double fullLevel);

// The bar style across a cell's content: a level filling from the left.
TinyBar squareBar(std::optional<float> fraction, const LayoutRect& area);

// The pie style as large as a cell's content allows.
Pie squarePie(std::optional<float> fraction, const LayoutRect& area);

}  // namespace StatusItemLayout

}  // namespace quillmere
