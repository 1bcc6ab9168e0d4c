#pragma once

#include <optional>

#include "App/MenuBar/OpenProcessAction.h"
#include "App/MenuBar/PopoverInsights.h"
#include "DesignSystem/ViewEnvironment.h"

namespace quillmere {

// What the status bar hands down to every popover it builds: the chart
// palette (in the view environment), the insights for the notice line and
// the action that opens a process.
struct PopoverEnvironment {
    ViewEnvironment view;
    std::optional<PopoverInsights> insights;
    std::optional<OpenProcessAction> openProcess;
};

}  // namespace quillmere
