/*
 * Derives the kind of each logical CPU from cluster-type texts and summarises cores and loads by
 * kind. A position in kinds is a CPU number, which is why gaps in the numbering are refused and
 * loads must match in length. The JSON form stores the kinds' raw texts in that same order.
 */
#include "Providers/CPUTopology.h"

#include <algorithm>

#include "Platform/StrictJSON.h"
#include "Platform/SystemRoot.h"
#include "Providers/LinuxCPUClusterTypes.h"

namespace quillmere {

std::optional<CPUTopology> CPUTopology::fromClusterTypes(
    const std::map<std::int64_t, std::string>& clusterTypes) {
    // Must come first, since begin() and rbegin() below need an element to point at.
    if (clusterTypes.empty()) {
        return std::nullopt;
    }
    // The keys are sorted and distinct, so 0...n-1 holds exactly when the
    // first is 0 and the last is n-1.
    if (clusterTypes.begin()->first != 0 ||
        clusterTypes.rbegin()->first != static_cast<std::int64_t>(clusterTypes.size()) - 1) {
        return std::nullopt;
    }
    CPUTopology topology;
    topology.kinds.reserve(clusterTypes.size());
    // The map iterates in ascending key order, so CPU 0 lands at index 0 and so on. An
    // unrecognised type keeps its place as unknown.
    for (const auto& [cpu, type] : clusterTypes) {
        topology.kinds.push_back(coreKindForClusterType(type));
    }
    return topology;
}

std::optional<CPUTopology> CPUTopology::current() {
    return fromClusterTypes(readCPUClusterTypes(SystemRoot::live()));
}

std::vector<std::pair<CoreKind, int>> CPUTopology::kindCounts() const {
    std::vector<std::pair<CoreKind, int>> counts;
    for (const CoreKind kind : CoreKinds::allCases) {
        const auto count = std::count(kinds.begin(), kinds.end(), kind);
        if (count > 0) {
            counts.emplace_back(kind, static_cast<int>(count));
        }
    }
    return counts;
}

std::optional<std::vector<std::pair<CoreKind, float>>> CPUTopology::loadByKind(
    std::span<const float> perCore) const {
    // One unknown core withholds the averages of all kinds. The size test keeps perCore[cpu] in
    // range.
    if (perCore.empty() || perCore.size() != kinds.size() ||
        std::find(kinds.begin(), kinds.end(), CoreKind::unknown) != kinds.end()) {
        return std::nullopt;
    }
    std::vector<std::pair<CoreKind, float>> loads;
    // Kinds E, E, P, P with loads 0.2, 0.4, 0.9, 0.7 give P 0.8, then E 0.3. kindCounts() omits
    // absent kinds, so count is never zero.
    for (const auto& [kind, count] : kindCounts()) {
        float sum = 0.0f;
        for (std::size_t cpu = 0; cpu < kinds.size(); ++cpu) {
            if (kinds[cpu] == kind) {
                sum += perCore[cpu];
            }
        }
        loads.emplace_back(kind, sum / static_cast<float>(count));
    }
    return loads;
}

// Lets the shared readers decode the elements of "kinds".
static void fromJSON(const nlohmann::json& j, CoreKind& kind) {
    from_json(j, kind);
}

void to_json(nlohmann::json& j, const CPUTopology& topology) {
    j = nlohmann::json::object();
    j["kinds"] = nlohmann::json::array();
    for (const CoreKind kind : topology.kinds) {
        j["kinds"].push_back(std::string(rawValue(kind)));
    }
}

void from_json(const nlohmann::json& j, CPUTopology& topology) {
    json_coding::requireObject(j, "CPU topology");
    topology.kinds = json_coding::required<std::vector<CoreKind>>(j, "kinds");
}

}  // namespace quillmere
