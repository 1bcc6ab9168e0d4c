#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Providers/ProcessSample.h"
#include "Providers/ProcessTable.h"

namespace quillmere {

// Rates of every process between two tables. Both throw
// MetricError::notReady when the current table is not newer.
struct ProcessCalculator {
    using NameFunction = std::function<std::string(std::int32_t pid, std::uint64_t start)>;

    static ProcessSnapshot snapshot(const ProcessTable& previous, const ProcessTable& current,
                                    int limit, const NameFunction& name);
    static ProcessListing listing(const ProcessTable& previous, const ProcessTable& current,
                                  const NameFunction& name);
    // The previous table's processes with no match (same pid and start) in
    // the current one.
    static int endedCount(const ProcessTable& previous, const ProcessTable& current);
};

}  // namespace quillmere
