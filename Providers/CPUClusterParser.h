#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Providers/CPUCluster.h"
#include "Providers/CoreKind.h"
#include "Providers/IOReportMath.h"
#include "Shims/IOReportDelta.h"

namespace quillmere {

// Turns the per-cluster performance-state channels into clusters: a layout
// built once per channel list (which channels are clusters, their kinds,
// tables and state meanings), then one pass over each delta's residencies.
struct CPUClusterParser {
    static constexpr std::string_view group = "CPU Stats";
    static constexpr std::string_view subgroup = "CPU Complex Performance States";

    struct Layout {
        struct Cluster {
            std::int64_t channel = 0;  // position in the delta's channel list
            std::string name;
            CoreKind kind = CoreKind::unknown;
            std::optional<double> maxFrequencyMHz;
            std::vector<IOReportMath::StateMeaning> states;

            friend bool operator==(const Cluster&, const Cluster&) = default;
        };
        std::vector<Cluster> clusters;

        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // A state channel of the subgroup named "<letter>CPU" and, optionally,
    // ASCII digits ("ECPU", "PCPU1"; not "CPU", "ECPUA" or "PCPU\u0661").
    static bool isClusterChannel(const IOReportChannel& channel);

    // Super-core clusters use the performance table; then performance
    // clusters use the efficiency table. Clusters are ordered by kind, then
    // by name.
    static Layout layout(const std::vector<IOReportChannel>& channels,
                         std::span<const double> efficiency, std::span<const double> performance);

    static std::vector<CPUCluster> parse(const IOReportDelta& delta, const Layout& layout);
    static std::vector<CPUCluster> parse(const IOReportDelta& delta,
                                         std::span<const double> efficiency,
                                         std::span<const double> performance);

    // Kind order (super, performance, efficiency, unknown), then name.
    static bool clusterOrder(const Layout::Cluster& a, const Layout::Cluster& b);
};

}  // namespace quillmere
