#pragma once

#include <cmath>

namespace quillmere {

// A point in a view's own coordinates, y growing upwards from the bottom
// edge. The menu-bar views compute their geometry in these coordinates and
// flip once when they paint.
struct LayoutPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const LayoutPoint&, const LayoutPoint&) = default;
};

// A rectangle by its bottom-left corner and size, y growing upwards.
struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    // Smaller by dx on the left and right, dy at the bottom and top.
    LayoutRect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }

    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Rounding to the nearest whole number with halves away from zero, the one
// rounding every menu-bar layout uses.
inline double roundHalfAway(double value) {
    return std::round(value);
}

}  // namespace quillmere
