/*
 * Picks the CPU cluster channels out of a report and turns their state residencies into load and
 * frequency per cluster. The work is split in two: a layout settles which channels count, their
 * order and the frequency meaning of their states, and parsing then applies it to a delta. A
 * layout refers to channels by position, so it fits only deltas whose channels stand in the same
 * order.
 */
#include "Providers/CPUClusterParser.h"

#include <algorithm>

#include "Platform/DecimalText.h"

namespace quillmere {

namespace {

CoreKind kindOfName(std::string_view name) {
    return coreKindForClusterType(name.substr(0, 1));
}

// The empty case must be caught first, since max_element would return the end iterator. A table of
// zeros gives no maximum.
std::optional<double> largestPositive(std::span<const double> table) {
    if (table.empty()) {
        return std::nullopt;
    }
    const double largest = *std::max_element(table.begin(), table.end());
    return largest > 0 ? std::optional<double>(largest) : std::nullopt;
}

}  // namespace

bool CPUClusterParser::isClusterChannel(const IOReportChannel& channel) {
    // The length test comes before the substr calls, which would throw on an empty name. "ECPU"
    // and "PCPU1" pass; "PCPU1x" does not.
    const std::string_view name = channel.name;
    // Digits are ASCII only: other scripts' numerals would let odd channel
    // names pass as clusters.
    return channel.subgroup == subgroup && channel.format == IOReportChannel::Format::state &&
           name.size() >= 4 && name.substr(1, 3) == "CPU" &&
           (name.size() == 4 || DecimalText::isDigits(name.substr(4)));
}

bool CPUClusterParser::clusterOrder(const Layout::Cluster& a, const Layout::Cluster& b) {
    if (a.kind != b.kind) {
        return a.kind < b.kind;  // the enumeration follows the kind order
    }
    return a.name < b.name;
}

CPUClusterParser::Layout CPUClusterParser::layout(const std::vector<IOReportChannel>& channels,
                                                  std::span<const double> efficiency,
                                                  std::span<const double> performance) {
    // This needs its own pass, because a super cluster may be listed after the performance
    // clusters whose table it decides.
    const bool hasSuperCores = std::any_of(channels.begin(), channels.end(), [](const auto& c) {
        return isClusterChannel(c) && kindOfName(c.name) == CoreKind::superCore;
    });
    Layout result;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const IOReportChannel& channel = channels[i];
        if (!isClusterChannel(channel)) {
            continue;
        }
        const CoreKind kind = kindOfName(channel.name);
        std::span<const double> table;
        switch (kind) {
            case CoreKind::superCore:
                table = performance;
                break;
            case CoreKind::performance:
                // Beside super cores, performance clusters take their frequencies from the
                // efficiency table, as the performance table then serves the super cores.
                table = hasSuperCores ? efficiency : performance;
                break;
            case CoreKind::efficiency:
                table = efficiency;
                break;
            // An unknown kind keeps an empty table and so has no maximum frequency, but its
            // cluster is still listed.
            case CoreKind::unknown:
                break;
        }
        // The index is the position in the unsorted channel list, so sorting the clusters
        // afterwards doesn't break the link to their residencies.
        result.clusters.push_back({static_cast<std::int64_t>(i), channel.name, kind,
                                   largestPositive(table),
                                   IOReportMath::meanings(channel.states, table)});
    }
    std::stable_sort(result.clusters.begin(), result.clusters.end(), clusterOrder);
    return result;
}

std::vector<CPUCluster> CPUClusterParser::parse(const IOReportDelta& delta, const Layout& layout) {
    std::vector<CPUCluster> clusters;
    clusters.reserve(layout.clusters.size());
    for (const Layout::Cluster& cluster : layout.clusters) {
        const auto residency =
            IOReportMath::residency(cluster.states, delta.stateResidencies(cluster.channel));
        clusters.push_back({cluster.name, cluster.kind, residency.averageMHz,
                            cluster.maxFrequencyMHz, residency.activeFraction});
    }
    return clusters;
}

// Derives the layout from the delta's own channels, so the positions match by construction;
// callers holding a fitting layout can use the other overload and skip that work.
std::vector<CPUCluster> CPUClusterParser::parse(const IOReportDelta& delta,
                                                std::span<const double> efficiency,
                                                std::span<const double> performance) {
    return parse(delta, layout(delta.channels, efficiency, performance));
}

}  // namespace quillmere
