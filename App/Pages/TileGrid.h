#pragma once

#include <optional>
#include <vector>

#include "DesignSystem/Theme.h"

namespace quillmere {

// The overview's grid arithmetic: equal columns whose count follows the
// width, rows of a nominal height that may stretch to fill the page, and
// tiles placed in order at the first free place that fits their span
// (topmost row first, then leftmost column), so small tiles fill the holes
// larger ones leave. An earlier tile never moves for a later one.
namespace TileGrid {

struct Placement {
    int column = 0;
    int row = 0;
    int columns = 1;
    int rows = 1;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// Rows of `columns` flags; true is taken. Grows as tiles are placed.
using Occupancy = std::vector<std::vector<bool>>;

// Places one span on `occupancy` (with `columns` ≥ 1 columns), narrowing it
// to the grid and giving it at least one row, and marks its cells taken.
Placement place(Theme::Tile::Span span, int columns, Occupancy& occupancy);
// One placement per span, in order, from an empty grid; fewer than 1
// column counts as 1.
std::vector<Placement> placements(const std::vector<Theme::Tile::Span>& spans, int columns);
// The rows the placements occupy (0 for none).
int rowCount(const std::vector<Placement>& placements);

// Columns for a width: ⌊(width + gutter) ÷ (gutter + 150)⌋ within 1…6. A
// width that is not finite counts as the unproposed width.
int columnCount(double width, double gutter);
// The width used when none is proposed: four minimum columns and their gutters.
double unproposedWidth(double gutter);
// Row height: the nominal height, stretched toward filling `availableHeight`
// but never beyond 1.6 times the nominal, floored to whole points.
double cellHeight(double nominal, double gutter, std::optional<double> availableHeight, int rows);

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// A whole pass over the grid for a given width.
struct Layout {
    int columns = 1;
    double cell = 0;
    double height = 0;         // 0 without tiles
    std::vector<Rect> frames;  // one per span, relative to the grid's top-left
};

Layout layout(const std::vector<Theme::Tile::Span>& spans, double width, double nominalCell,
              double gutter, std::optional<double> availableHeight);

}  // namespace TileGrid

}  // namespace quillmere
