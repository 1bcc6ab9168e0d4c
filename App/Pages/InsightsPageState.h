#pragma once

#include <vector>

#include "App/Recording/InsightsController.h"

namespace quillmere {

// What the Insights & Alerts page shows of the insights controller, copied on
// a frame of the desktop window's clock.
struct InsightsPageState {
    std::vector<InsightsController::Insight> active;
    std::vector<InsightsController::Insight> recent;

    InsightsPageState() = default;
    explicit InsightsPageState(const InsightsController& controller)
        : active(controller.active()), recent(controller.recent()) {}
};

}  // namespace quillmere
