#include "App/MenuBar/PopoverPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere {

namespace {

double distance(const ScreenRect& rect, PopoverAnchor point) {
    const double dx = std::max({rect.x - point.x, 0.0, point.x - rect.right()});
    const double dy = std::max({rect.y - point.y, 0.0, point.y - rect.bottom()});
    return std::hypot(dx, dy);
}

// The panel holding the click, or the one nearest to it.
const ScreenRect* panelOf(PopoverAnchor anchor, const std::vector<ScreenRect>& panels) {
    const ScreenRect* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const ScreenRect& panel : panels) {
        const double d = distance(panel, anchor);
        if (d < nearestDistance) {
            nearest = &panel;
            nearestDistance = d;
        }
    }
    return nearest;
}

LayoutPoint keptInside(double x, double y, double width, double height, const ScreenRect& area) {
    return {std::clamp<double>(x, area.x, std::max<double>(area.x, area.right() - width)),
            std::clamp<double>(y, area.y, std::max<double>(area.y, area.bottom() - height))};
}

// The strips along the screen's edges that the usable area leaves out.
std::vector<ScreenRect> edgeStrips(const ScreenRect& bounds, const ScreenRect& available) {
    std::vector<ScreenRect> strips;
    if (available.y > bounds.y) {
        strips.push_back({bounds.x, bounds.y, bounds.width, available.y - bounds.y});
    }
    if (available.bottom() < bounds.bottom()) {
        strips.push_back(
            {bounds.x, available.bottom(), bounds.width, bounds.bottom() - available.bottom()});
    }
    if (available.x > bounds.x) {
        strips.push_back({bounds.x, bounds.y, available.x - bounds.x, bounds.height});
    }
    if (available.right() < bounds.right()) {
        strips.push_back(
            {available.right(), bounds.y, bounds.right() - available.right(), bounds.height});
    }
    return strips;
}

// The strip along the screen's edge that a click near it came from, when no
// panel is known there. The click tells neither how deep its panel is nor
// where in that depth it was: a tray draws its items across the middle of
// its panel, so the panel reaches at least as far again beyond the click,
// and a click near the outer edge (a tray's button may fill the panel's
// depth) is on a panel at least as deep as a usual one. None for a click
// further from every edge than the deepest panel's middle lies (one in a
// tray's own popup).
std::optional<ScreenRect> clickedStrip(const ScreenRect& bounds, PopoverAnchor click) {
    struct Edge {
        double away;
        ScreenRect strip;
    };
    const auto across = [](double away) {
        return std::max(static_cast<int>(std::ceil(2 * away)),
                        static_cast<int>(PopoverPlacement::usualPanelDepth));
    };
    const double top = click.y - bounds.y;
    const double bottom = bounds.bottom() - click.y;
    const double left = click.x - bounds.x;
    const double right = bounds.right() - click.x;
    const Edge edges[] = {
        {top, {bounds.x, bounds.y, bounds.width, across(top)}},
        {bottom, {bounds.x, bounds.bottom() - across(bottom), bounds.width, across(bottom)}},
        {left, {bounds.x, bounds.y, across(left), bounds.height}},
        {right, {bounds.right() - across(right), bounds.y, across(right), bounds.height}},
    };
    const Edge* nearest = &edges[0];
    for (const Edge& edge : edges) {
        if (edge.away < nearest->away) {
            nearest = &edge;
        }
    }
    // A point on the screen's far edges lies just beyond its last pixels:
    // no click (the corner trayEnd makes up when it knows of no bar).
    const bool onTheScreen = top >= 0 && left >= 0 && bottom > 0 && right > 0;
    if (!onTheScreen || nearest->away > PopoverPlacement::edgeReach) {
        return std::nullopt;
    }
    return nearest->strip;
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
    const std::vector<ScreenRect> panels =
        screen.panels.empty() ? edgeStrips(screen.bounds, screen.available) : screen.panels;
    // A bar along the top or bottom before one at a side, the highest first.
    const ScreenRect* bar = nullptr;
    for (const ScreenRect& panel : panels) {
        const bool horizontal = panel.width >= panel.height;
        const bool barHorizontal = bar != nullptr && bar->width >= bar->height;
        if (bar == nullptr || (horizontal && !barHorizontal) ||
            (horizontal == barHorizontal && panel.y < bar->y)) {
            bar = &panel;
        }
    }
    if (bar == nullptr) {
        return {static_cast<double>(screen.available.right()),
                static_cast<double>(screen.available.y)};
    }
    if (bar->width >= bar->height) {
        return {static_cast<double>(bar->right()), bar->midY()};
    }
    return {bar->midX(), static_cast<double>(bar->bottom())};
}

LayoutPoint PopoverPlacement::topLeft(PopoverAnchor anchor, double width, double height,
                                      const PopoverScreen& screen) {
    std::vector<ScreenRect> strips;
    if (screen.panels.empty()) {
        // Nothing but the usable area is known: its strips stand for the
        // panels, and the click's own strip is never covered, even while
        // the usable area does not leave it out yet (a window manager that
        // has just taken the panel over publishes it a moment later) or
        // never will (a panel that reserves no space).
        strips = edgeStrips(screen.bounds, screen.available);
        const bool inAStrip = std::any_of(strips.begin(), strips.end(), [&](const ScreenRect& s) {
            return distance(s, anchor) == 0;
        });
        if (const std::optional<ScreenRect> clicked = clickedStrip(screen.bounds, anchor);
            clicked && !inAStrip) {
            strips.push_back(*clicked);
        }
    }
    const ScreenRect* panel = panelOf(anchor, screen.panels.empty() ? strips : screen.panels);
    if (panel == nullptr) {
        return topLeft(anchor, width, height, screen.available);
    }
    // A click beside the panel (in a popup of the tray's) stands at the
    // panel's edge too, along the panel where it was.
    const bool horizontal = panel->width >= panel->height;
    const ScreenRect& area = screen.available;
    if (horizontal) {
        const bool top = panel->midY() < area.midY();
        const double x = std::clamp<double>(anchor.x, panel->x, panel->right()) - width / 2;
        const double y = top ? panel->bottom() + gap : panel->y - gap - height;
        return keptInside(x, y, width, height, area);
    }
    const bool left = panel->midX() < area.midX();
    const double y = std::clamp<double>(anchor.y, panel->y, panel->bottom()) - height / 2;
    const double x = left ? panel->right() + gap : panel->x - gap - width;
    return keptInside(x, y, width, height, area);
}

LayoutPoint PopoverPlacement::topLeft(PopoverAnchor anchor, double width, double height,
                                      const ScreenRect& available) {
    const double top = available.y;
    const double bottom = available.bottom();
    const bool opensBelow = anchor.y < top + available.height / 2;
    // The anchor may lie on the panel itself, outside the usable area: the
    // popover starts at the usable area's edge, never over the panel.
    double y =
        opensBelow ? std::max(anchor.y, top) + gap : std::min(anchor.y, bottom) - gap - height;
    y = std::clamp(y, top, std::max(top, bottom - height));

    double x = anchor.x - width / 2;
    x = std::clamp<double>(x, available.x,
                           std::max<double>(available.x, available.right() - width));
    return {x, y};
}

}  // namespace quillmere
