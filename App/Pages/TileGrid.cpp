/*
 * Computes the overview's tile rectangles from their spans and the width on offer. The width gives
 * the column count, placing the spans in order on a shared occupancy table gives the rows, and the
 * row count gives the cell height; layout runs these steps in that order because each needs the
 * result before it. Lengths are in points and places in whole cells until layout multiplies them
 * out.
 */
#include "App/Pages/TileGrid.h"

#include <algorithm>
#include <cmath>

namespace quillmere::TileGrid {

namespace {

// The caller keeps column + width within the row, as the cells are read without a bounds check.
// Rows are only ever added at the end, so the first absent row means that those below it are
// absent too.
bool fits(const Occupancy& occupancy, int row, int column, int width, int height) {
    for (int r = row; r < row + height; ++r) {
        if (r >= static_cast<int>(occupancy.size())) {
            return true;  // rows not there yet are free
        }
        const auto& cells = occupancy[static_cast<std::size_t>(r)];
        for (int c = column; c < column + width; ++c) {
            if (cells[static_cast<std::size_t>(c)]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The search ends because the width is clamped to the columns, so an untouched row can take the
// tile. With 3 columns, two spans of 2 × 1 land at the left of rows 0 and 1, and a following 1 × 1
// goes back up to column 2 of row 0.
Placement place(Theme::Tile::Span span, int columns, Occupancy& occupancy) {
    columns = std::max(columns, 1);
    const int width = std::clamp(span.columns, 1, columns);
    const int height = std::max(span.rows, 1);
    for (int row = 0;; ++row) {
        for (int column = 0; column + width <= columns; ++column) {
            if (!fits(occupancy, row, column, width, height)) {
                continue;
            }
            // Rows are added only once a place is found. They are `columns` long, so one occupancy
            // table must be used with the same column count throughout.
            while (static_cast<int>(occupancy.size()) < row + height) {
                occupancy.emplace_back(static_cast<std::size_t>(columns), false);
            }
            for (int r = row; r < row + height; ++r) {
                for (int c = column; c < column + width; ++c) {
                    occupancy[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
                }
            }
            return {column, row, width, height};
        }
    }
}

std::vector<Placement> placements(const std::vector<Theme::Tile::Span>& spans, int columns) {
    columns = std::max(columns, 1);
    Occupancy occupancy;
    std::vector<Placement> out;
    out.reserve(spans.size());
    for (const auto& span : spans) {
        out.push_back(place(span, columns, occupancy));
    }
    return out;
}

int rowCount(const std::vector<Placement>& placements) {
    int rows = 0;
    for (const auto& p : placements) {
        rows = std::max(rows, p.row + p.rows);
    }
    return rows;
}

double unproposedWidth(double gutter) {
    return 4 * Theme::Tile::minColumnWidth + 3 * gutter;
}

int columnCount(double width, double gutter) {
    if (!std::isfinite(width)) {
        width = unproposedWidth(gutter);
    }
    // One gutter is added to the width because the last column has none after it. With a gutter of
    // 20, a width of 660 gives 680 / 170 = 4 columns.
    const double raw = std::floor((width + gutter) / (gutter + Theme::Tile::minColumnWidth));
    if (!(raw >= 1)) {
        return 1;
    }
    // Limited while still a double, so a huge width cannot overflow the conversion to int.
    return static_cast<int>(std::min(raw, static_cast<double>(Theme::Tile::maxColumns)));
}

double cellHeight(double nominal, double gutter, std::optional<double> availableHeight, int rows) {
    if (!availableHeight || rows <= 0 || !std::isfinite(*availableHeight)) {
        return nominal;
    }
    // With a nominal 100, a gutter of 20 and 3 rows, a height of 460 gives (460 − 40) / 3 = 140. A
    // height of 200 gives about 53, so the nominal 100 holds and the grid grows taller than the
    // room.
    const double fit = (*availableHeight - gutter * (rows - 1)) / rows;
    return std::floor(std::min(nominal * Theme::Tile::maxCellHeightFactor, std::max(nominal, fit)));
}

Layout layout(const std::vector<Theme::Tile::Span>& spans, double width, double nominalCell,
              double gutter, std::optional<double> availableHeight) {
    if (!std::isfinite(width)) {
        width = unproposedWidth(gutter);
    }
    Layout out;
    out.columns = columnCount(width, gutter);
    const auto placed = placements(spans, out.columns);
    const int rows = rowCount(placed);
    out.cell = cellHeight(nominalCell, gutter, availableHeight, rows);
    // Without rows the sum would be minus one gutter, which the lower limit turns into 0.
    out.height = std::max(0.0, out.cell * rows + gutter * (rows - 1));
    const double columnWidth = (width - gutter * (out.columns - 1)) / out.columns;
    out.frames.reserve(placed.size());
    for (const auto& p : placed) {
        // A tile also covers the gutters between the cells it spans: with columns of 150 and a
        // gutter of 20, a span of 2 is 150 × 2 + 20 = 320 wide.
        out.frames.push_back({p.column * (columnWidth + gutter), p.row * (out.cell + gutter),
                              columnWidth * p.columns + gutter * (p.columns - 1),
                              out.cell * p.rows + gutter * (p.rows - 1)});
    }
    return out;
}

}  // namespace quillmere::TileGrid
