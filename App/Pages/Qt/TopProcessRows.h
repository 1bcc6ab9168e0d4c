#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "App/Models/ProcessList.h"
#include "App/SharedViews/Qt/TopList.h"

namespace quillmere {

// Fills a module page's "Top Processes" list as the popovers and the Overview
// tile fill theirs: the same ranking of the snapshot, with theme icons, each
// row opening its process through `open` when there is one, and "Reading
// processes…" until the first snapshot comes.
void showTopProcesses(TopList& list, const std::optional<ProcessSnapshot>& snapshot,
                      const ProcessList::Identity& identity, const ProcessList::Metric& metric,
                      const TopList::OpenProcess& open);

}  // namespace quillmere
