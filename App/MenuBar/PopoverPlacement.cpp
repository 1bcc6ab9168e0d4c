#include "App/MenuBar/PopoverPlacement.h"

#include <algorithm>

namespace quillmere {

LayoutPoint PopoverPlacement::topLeft(PopoverAnchor anchor, double width, double height,
                                      const LayoutRect& available) {
    const double top = available.y;
    const double bottom = available.y + available.height;
    const bool opensBelow = anchor.y < top + available.height / 2;
    // The anchor may lie on the panel itself, outside the usable area: the
    // popover starts at the usable area's edge, never over the panel.
    double y = opensBelow ? std::max(anchor.y, top) + gap : std::min(anchor.y, bottom) - gap - height;
    y = std::clamp(y, top, std::max(top, bottom - height));

    double x = anchor.x - width / 2;
    x = std::clamp(x, available.x, std::max(available.x, available.x + available.width - width));
    return {x, y};
}

}  // namespace quillmere
