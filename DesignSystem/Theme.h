#pragma once

#include <array>

// The fixed measures every view shares, so that spacing, radii, strokes,
// chart geometry, the tile grid, the command palette, motion, status-item
// drawing, disk rings and the welcome window agree everywhere.
//
// Lengths are points (one point is one logical pixel), durations seconds,
// counts integers, opacities and fractions 0 to 1. Several constants share a
// value (Space::xs, MenuBar::glyphSpacing and CommandPalette::listInset are
// all 4); each is its own constant, and callers use the one whose name fits.
//
// The colours of these namespaces (Chart::gridlineColor, CommandPalette::
// selection, ...) live with the other colours in DesignSystem/Surface.h.
namespace quillmere::Theme {

namespace Space {
inline constexpr double xs = 4;
inline constexpr double s = 8;
inline constexpr double m = 12;
inline constexpr double l = 16;
inline constexpr double xl = 24;
}  // namespace Space

namespace Radius {
inline constexpr double tile = 14;  // tiles
inline constexpr double inner = 8;  // shapes inside a tile
}  // namespace Radius

namespace Layout {
inline constexpr double popoverWidth = 340;
inline constexpr int processRows = 5;  // rows in a list of top processes
inline constexpr double wideContentWidth = 760;
inline constexpr double proseWidth = 560;  // width limit of running text
inline constexpr double processIcon = 16;
}  // namespace Layout

namespace Stroke {
inline constexpr double line = 1.5;  // chart lines
inline constexpr double hairline = 0.5;
inline constexpr double increasedContrastHairline = 1;
inline constexpr double meter = 6;                    // thickness of meter bars
inline constexpr std::array<double, 2> dash{3, 2.5};  // on, off

// The width of an edge line for the user's contrast setting.
constexpr double edge(bool increasedContrast) {
    return increasedContrast ? increasedContrastHairline : hairline;
}
}  // namespace Stroke

namespace Chart {
inline constexpr double fillOpacity = 0.18;
inline constexpr int gridlineCount = 3;
inline constexpr std::array<double, 2> thresholdDash{4, 3};  // on, off
inline constexpr double dotDiameter = 5;
inline constexpr double popoverHeight = 72;
inline constexpr double pageMinHeight = 160;
inline constexpr double pageMaxHeight = 280;
inline constexpr double pageHeightFraction = 0.32;
inline constexpr double sparklineHeight = 28;
inline constexpr double labelInset = 3;
inline constexpr double liveWindowSeconds = 60;
inline constexpr double pageWindowSeconds = 300;
// A step between two samples longer than this many sampling intervals breaks
// the line: a new segment starts.
inline constexpr double gapFactor = 2.5;
inline constexpr double secondaryOpacity = 0.55;
inline constexpr std::array<double, 4> segmentOpacities{1, 0.7, 0.45, 0.25};  // stacking order
inline constexpr double historyHeight = 88;
inline constexpr double historyMaxHeight = 160;
inline constexpr double eventStripHeight = 22;
inline constexpr double bandOpacity = 0.12;
inline constexpr double minimumLineContrast = 3;
}  // namespace Chart

namespace Tile {
struct Span {
    int columns;
    int rows;

    friend constexpr bool operator==(const Span&, const Span&) = default;
};

inline constexpr Span small{1, 1};
inline constexpr Span medium{2, 2};
inline constexpr Span large{2, 3};
inline constexpr double minColumnWidth = 150;
inline constexpr int maxColumns = 6;
inline constexpr double maxCellHeightFactor = 1.6;
inline constexpr double sidebarWidth = 200;
}  // namespace Tile

namespace CommandPalette {
inline constexpr double width = 560;
inline constexpr double cornerRadius = 14;
inline constexpr double topInset = 24;
inline constexpr double fieldPadding = 12;
inline constexpr double listInset = 4;
inline constexpr double rowHeight = 28;
inline constexpr int visibleRows = 9;
inline constexpr double symbolWidth = 20;
inline constexpr double selectionRadius = 10;
}  // namespace CommandPalette

namespace Motion {
inline constexpr double panelDuration = 0.2;
}  // namespace Motion

namespace MenuBar {
inline constexpr double glyphSpacing = 4;
inline constexpr double itemPadding = 8;
inline constexpr double sparklineWidth = 28;
inline constexpr int sparklineSamples = 14;
inline constexpr double tinyBarWidth = 5;
inline constexpr double pieDiameter = 13;
inline constexpr double badgeDiameter = 5;
inline constexpr double glyphSlotExtra = 5;
inline constexpr double wideGlyphSlotExtra = 11;

// The width to reserve for a glyph drawn `measured` points wide in a
// menu-bar font of `pointSize`. Slots come in two steady sizes, narrow and
// wide, so that an item keeps its width while its symbol changes; only a
// glyph wider than both gets a slot of its own.
double glyphSlot(double measured, double pointSize);
}  // namespace MenuBar

namespace Disk {
inline constexpr double ringDiameter = 72;
inline constexpr double ringLineWidth = 8;
inline constexpr double ringColumnWidth = 132;
}  // namespace Disk

namespace Welcome {
inline constexpr double width = 520;
inline constexpr double height = 704;
inline constexpr double minHeight = 416;
inline constexpr double iconSize = 64;
inline constexpr double gestureColumn = 112;
}  // namespace Welcome

}  // namespace quillmere::Theme
