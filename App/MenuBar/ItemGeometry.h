#pragma once

#include <optional>

#include "App/Models/LayoutRect.h"

namespace quillmere {

// The x positions a notch covers at the top of a screen: lower included,
// upper excluded.
struct NotchGap {
    double lower = 0;
    double upper = 0;

    friend bool operator==(const NotchGap&, const NotchGap&) = default;
};

// One status item as measured on screen, in global coordinates. Trays that
// give no geometry measure with nothing present and not visible.
struct ItemGeometry {
    // The item's own frame; none when the tray shows it nowhere we can see.
    std::optional<LayoutRect> itemFrame;
    // The whole screen the item is on.
    std::optional<LayoutRect> screenFrame;
    std::optional<NotchGap> notchGap;
    // Shown and not covered.
    bool isVisible = false;

    // Whether the item can be seen whole: visible, of some width, inside its
    // screen (a point of slack on every side, for frames that round outwards)
    // and clear of the notch. Touching the notch's edge is clear of it.
    bool isShownWhole() const {
        if (!isVisible || !itemFrame || itemFrame->width <= 0 || !screenFrame) {
            return false;
        }
        const LayoutRect screen = screenFrame->insetBy(-1, -1);
        const LayoutRect& item = *itemFrame;
        if (item.minX() < screen.minX() || item.maxX() > screen.maxX() ||
            item.minY() < screen.minY() || item.maxY() > screen.maxY()) {
            return false;
        }
        return !notchGap || item.maxX() <= notchGap->lower || item.minX() >= notchGap->upper;
    }

    friend bool operator==(const ItemGeometry&, const ItemGeometry&) = default;
};

}  // namespace quillmere
