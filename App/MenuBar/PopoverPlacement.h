#pragma once

#include <optional>
#include <vector>

#include "App/MenuBar/PopoverHost.h"
#include "App/Models/LayoutRect.h"
#include "Platform/ScreenRect.h"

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

// The screen a popover opens on: the whole screen, its usable area and the
// panels along its edges, as far as they are known (none: the strips the
// usable area leaves out of the screen stand for them).
struct PopoverScreen {
    ScreenRect bounds;
    ScreenRect available;
    std::vector<ScreenRect> panels;
};

// Where a status item's popover goes. The popover opens at the item, away
// from the panel that holds it: below a top panel, above a bottom one,
// beside a side panel, centred on the click and kept inside the usable area.
//
// A tray's point is where the item was clicked only when the pointer is
// there too: trays pass points in their own widget (MATE), in the item
// (waybar), or in a popup of their own that has closed since (Plasma's
// hidden items), so the pointer's place counts otherwise. A click that is on
// no panel came from such a popup: the popover then stands at the edge of
// the nearest panel, by the tray.
struct PopoverPlacement {
    static constexpr double gap = 4;  // between the panel edge and the popover
    // How far the tray's point may lie from the pointer and still be taken
    // as the click's place.
    static constexpr double pointerReach = 8;
    // How far from the screen's edge a click may lie and still be taken, when
    // no panel is known, for one on a panel along that edge: the middle of a
    // panel up to 96 pixels across.
    static constexpr double edgeReach = 48;
    // How deep a panel a click near the screen's edge is taken to be on at
    // least, when no panel is known: a click on a panel's outer edge says
    // nothing of its depth, and most panels are no deeper than this.
    static constexpr double usualPanelDepth = 48;

    // The click's place on the screen: the tray's `point` (none for 0,0)
    // where it means one and the pointer is within reach of it, else the
    // pointer, else none.
    static std::optional<PopoverAnchor> clickPlace(ActivatePoint meaning,
                                                   std::optional<PopoverAnchor> point,
                                                   std::optional<PopoverAnchor> pointer);

    // Where a click is taken to be when neither the tray nor the pointer
    // says (waybar's point lies in the item, and the app, an X client on a
    // Wayland desktop, sees the pointer only over its own windows): the far
    // end of the panel, where a tray stands as its bar comes (waybar's and
    // swaybar's at the right of a top bar), else the usable area's top right
    // corner.
    static PopoverAnchor trayEnd(const PopoverScreen& screen);

    // The popover's top-left corner for a click at `anchor`. With no panel
    // known, the strips the usable area leaves out stand for the panels, and
    // so does the strip along the edge that a click near it came from.
    static LayoutPoint topLeft(PopoverAnchor anchor, double width, double height,
                               const PopoverScreen& screen);
    // With no panel known: below the anchor in the screen's upper half, above
    // it in the lower half.
    static LayoutPoint topLeft(PopoverAnchor anchor, double width, double height,
                               const ScreenRect& available);
};

}  // namespace quillmere
