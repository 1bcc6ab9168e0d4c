#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "App/Models/ProcessList.h"
#include "App/SharedViews/Qt/TopList.h"

namespace quillmere {

// The rows of a module page's "Top Processes" list: the popovers' ranking of
// the snapshot, with theme icons, each row opening its process through
// `open` when there is one.
std::vector<TopList::Row> topProcessRows(const std::optional<ProcessSnapshot>& snapshot,
                                         const ProcessList::Identity& identity,
                                         const ProcessList::Metric& metric,
                                         const std::function<void(std::int32_t)>& open);

}  // namespace quillmere
