#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Providers/CoreKind.h"

namespace quillmere {

// The kind of every logical CPU, in logical CPU order. Without one the views
// show plain per-core data.
struct CPUTopology {
    std::vector<CoreKind> kinds;

    // From logical CPU number to cluster-type text ("E", "P"...). Nothing for
    // an empty map or numbers that are not exactly 0...n-1.
    static std::optional<CPUTopology> fromClusterTypes(
        const std::map<std::int64_t, std::string>& clusterTypes);

    // Read anew at each call from this machine's cluster types.
    static std::optional<CPUTopology> current();

    // (kind, count) in kind order, kinds without cores left out.
    std::vector<std::pair<CoreKind, int>> kindCounts() const;

    // The average load of each kind from per-core loads in logical CPU order;
    // nothing when the loads do not match the CPUs one for one or a kind is
    // unknown.
    std::optional<std::vector<std::pair<CoreKind, float>>> loadByKind(
        std::span<const float> perCore) const;

    friend bool operator==(const CPUTopology&, const CPUTopology&) = default;
};

// JSON: {"kinds": ["E", "P", ...]}.
void to_json(nlohmann::json& j, const CPUTopology& topology);
void from_json(const nlohmann::json& j, CPUTopology& topology);

}  // namespace quillmere
