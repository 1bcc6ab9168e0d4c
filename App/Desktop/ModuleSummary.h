#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Models/StatPair.h"
#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"

namespace quillmere {

// What a module page shows of its module at the top: the title, the large
// figure with its caption, the status, or why there is nothing to show, and
// the labelled figures an overview tile lists under it.
struct ModuleSummary {
    std::string title;
    DisplayValue hero = DisplayValue::placeholder();
    std::optional<std::string> caption;
    std::optional<StatusLevel> status;
    std::optional<std::string> statusText;
    std::optional<std::string> unavailableReason;
    std::vector<StatPair> stats;
};

}  // namespace quillmere
