#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "App/Recording/InsightsController.h"

namespace quillmere {

// What the status bar hands every popover about insights: the active ones,
// read afresh at each call in the insights controller's order, and how to
// open the Insights & Alerts page. Both hold their targets weakly. A popover
// that shows the notice follows the controller's changes through `source`
// while it is open.
struct PopoverInsights {
    std::function<std::vector<InsightsController::Insight>()> active;
    std::function<void()> open;
    std::weak_ptr<InsightsController> source;
};

}  // namespace quillmere
