#include "App/MenuBar/PopoverPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere {

namespace {

double distance(const LayoutRect& rect, PopoverAnchor point) {
    const double dx = std::max({rect.x - point.x, 0.0, point.x - rect.maxX()});
    const double dy = std::max({rect.y - point.y, 0.0, point.y - rect.maxY()});
    return std::hypot(dx, dy);
}

// The panel holding the click, or the one nearest to it.
const LayoutRect* panelOf(PopoverAnchor anchor, const std::vector<LayoutRect>& panels) {
    const LayoutRect* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const LayoutRect& panel : panels) {
        const double d = distance(panel, anchor);
        if (d < nearestDistance) {
            nearest = &panel;
            nearestDistance = d;
        }
    }
    return nearest;
}

LayoutPoint keptInside(double x, double y, double width, double height, const LayoutRect& area) {
    return {std::clamp(x, area.x, std::max(area.x, area.maxX() - width)),
            std::clamp(y, area.y, std::max(area.y, area.maxY() - height))};
}

// The strips along the screen's edges that the usable area leaves out.
std::vector<LayoutRect> edgeStrips(const LayoutRect& bounds, const LayoutRect& available) {
    std::vector<LayoutRect> strips;
    if (available.y > bounds.y) {
        strips.push_back({bounds.x, bounds.y, bounds.width, available.y - bounds.y});
    }
    if (available.maxY() < bounds.maxY()) {
        strips.push_back(
            {bounds.x, available.maxY(), bounds.width, bounds.maxY() - available.maxY()});
    }
    if (available.x > bounds.x) {
        strips.push_back({bounds.x, bounds.y, available.x - bounds.x, bounds.height});
    }
    if (available.maxX() < bounds.maxX()) {
        strips.push_back(
            {available.maxX(), bounds.y, bounds.maxX() - available.maxX(), bounds.height});
    }
    return strips;
}

}  // namespace

std::optional<PopoverAnchor> PopoverPlacement::clickPlace(ActivatePoint meaning,
                                                          std::optional<PopoverAnchor> point,
                                                          std::optional<PopoverAnchor> pointer) {
    if (meaning != ActivatePoint::onScreen) {
        return pointer;
    }
    if (point && pointer &&
        (std::abs(point->x - pointer->x) > pointerReach ||
         std::abs(point->y - pointer->y) > pointerReach)) {
        return pointer;
    }
    return point ? point : pointer;
}

PopoverAnchor PopoverPlacement::trayEnd(const PopoverScreen& screen) {
    const std::vector<LayoutRect> panels =
        screen.panels.empty() ? edgeStrips(screen.bounds, screen.available) : screen.panels;
    // A bar along the top or bottom before one at a side, the highest first.
    const LayoutRect* bar = nullptr;
    for (const LayoutRect& panel : panels) {
        const bool horizontal = panel.width >= panel.height;
        const bool barHorizontal = bar != nullptr && bar->width >= bar->height;
        if (bar == nullptr || (horizontal && !barHorizontal) ||
            (horizontal == barHorizontal && panel.y < bar->y)) {
            bar = &panel;
        }
    }
    if (bar == nullptr) {
        return {screen.available.maxX(), screen.available.y};
    }
    if (bar->width >= bar->height) {
        return {bar->maxX(), bar->midY()};
    }
    return {bar->midX(), bar->maxY()};
}

LayoutPoint PopoverPlacement::topLeft(PopoverAnchor anchor, double width, double height,
                                      const PopoverScreen& screen) {
    const std::vector<LayoutRect> strips = screen.panels.empty()
                                               ? edgeStrips(screen.bounds, screen.available)
                                               : std::vector<LayoutRect>{};
    const LayoutRect* panel = panelOf(anchor, screen.panels.empty() ? strips : screen.panels);
    if (panel == nullptr) {
        return topLeft(anchor, width, height, screen.available);
    }
    // A click beside the panel (in a popup of the tray's) stands at the
    // panel's edge too, along the panel where it was.
    const bool horizontal = panel->width >= panel->height;
    const LayoutRect& area = screen.available;
    if (horizontal) {
        const bool top = panel->midY() < area.midY();
        const double x = std::clamp(anchor.x, panel->x, panel->maxX()) - width / 2;
        const double y = top ? panel->maxY() + gap : panel->y - gap - height;
        return keptInside(x, y, width, height, area);
    }
    const bool left = panel->midX() < area.midX();
    const double y = std::clamp(anchor.y, panel->y, panel->maxY()) - height / 2;
    const double x = left ? panel->maxX() + gap : panel->x - gap - width;
    return keptInside(x, y, width, height, area);
}

LayoutPoint PopoverPlacement::topLeft(PopoverAnchor anchor, double width, double height,
                                      const LayoutRect& available) {
    const double top = available.y;
    const double bottom = available.y + available.height;
    const bool opensBelow = anchor.y < top + available.height / 2;
    // The anchor may lie on the panel itself, outside the usable area: the
    // popover starts at the usable area's edge, never over the panel.
    double y =
        opensBelow ? std::max(anchor.y, top) + gap : std::min(anchor.y, bottom) - gap - height;
    y = std::clamp(y, top, std::max(top, bottom - height));

    double x = anchor.x - width / 2;
    x = std::clamp(x, available.x, std::max(available.x, available.x + available.width - width));
    return {x, y};
}

}  // namespace quillmere
