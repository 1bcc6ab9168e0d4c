#pragma once

#include "App/MenuBar/PopoverHost.h"
#include "App/Models/LayoutRect.h"

namespace quillmere {

// What the point a tray passes with an item's Activate means.
enum class ActivatePoint {
    // A point on the screen where the item was clicked (or 0,0 for none).
    onScreen,
    // A point inside the tray's own widget, not on the screen (MATE's
    // notification area).
    inTrayWidget,
    // The pointer's place inside the item itself (waybar).
    inItem,
};

// Where a popover of a given size goes for a click at `anchor` on a screen
// whose usable area is `available` (both in desktop pixels, y downwards):
// below the anchor when it lies in the upper half of the screen (a top
// panel), above it otherwise (a bottom panel), centred on the anchor and
// kept inside the screen. Here `available` is read with y downwards (x, y
// its top-left corner). Returns the popover's top-left corner.
struct PopoverPlacement {
    static constexpr double gap = 4;  // between the panel edge and the popover

    static LayoutPoint topLeft(PopoverAnchor anchor, double width, double height,
                               const LayoutRect& available);
};

}  // namespace quillmere
