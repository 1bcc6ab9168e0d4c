#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "Providers/IOReportLayoutCache.h"
#include "Providers/PowerRaw.h"
#include "Providers/PowerSample.h"

namespace quillmere {

// Turns energy deltas into watts per component. A delta with a "CLPC"
// channel is the power-management driver's; one with an "Energy Model"
// channel is the Energy Model's; the driver's wins when both exist. It also
// watches the CPU counter: a tick at exactly 0 W measured nothing and gives
// no CPU figure; three such ticks in a row mean the counter is stuck, and
// the CPU figures are withdrawn with a note. The provider reads
// cpuZeroStreak and clpcCPUMoved after each calculation.
class PowerCalculator {
public:
    // Channel positions in one delta; "slot" means one of these.
    struct Layout {
        bool hasCLPC = false;
        bool hasEnergyModel = false;
        std::optional<std::size_t> clpcCPU;            // "CPU Energy"
        std::optional<std::size_t> clpcGPU;            // "GPU Energy"
        std::optional<std::size_t> clpcANE;            // "ANE Energy"
        std::optional<std::size_t> cpu;                // "CPU Energy"
        std::optional<std::size_t> gpu;                // "GPU Energy"
        std::optional<std::size_t> neuralEngine;       // "ANE0", else "ANE"
        std::optional<std::size_t> dram;               // "DRAM0", else "DRAM"
        std::optional<std::size_t> efficiencyCluster;  // "EACC_CPU"
        std::vector<std::size_t> performanceClusters;  // "PACC_CPU", "PACC0_CPU"...

        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // The cluster channels: the efficiency cluster, then the performance
    // clusters in the order they are summed.
    static constexpr std::array<std::string_view, 5> clusterChannels = {
        "EACC_CPU", "PACC_CPU", "PACC0_CPU", "PACC1_CPU", "PACC2_CPU"};

    static constexpr std::string_view verifiedNote =
        "Per-cluster and memory power are not available on this system.";
    static constexpr std::string_view unverifiedNote =
        "Per-cluster and memory power are not available on this system. CPU, GPU, and Neural "
        "Engine power readings are not yet verified on this chip.";
    static constexpr std::string_view stuckNote = "Power counters are not updating on this system.";
    static constexpr std::string_view noCPUNote =
        "CPU and Neural Engine power are not available on this system.";

    // Ticks at exactly 0 W after which the CPU counter counts as stuck.
    static constexpr int stuckStreak = 3;
    // System power at or above this is no reading.
    static constexpr double maxSystemWatts = 2000;

    PowerSample calculate(const PowerRaw& raw);

    static Layout layout(const std::vector<IOReportChannel>& channels);
    // The power of one simple energy channel: value x joules per unit over
    // the interval. None without a slot, for a channel that is not simple,
    // a negative value, an interval of 0 or an unknown unit.
    static std::optional<double> watts(const IOReportDelta& delta, std::optional<std::size_t> slot);
    // "mJ", "uJ" or "µJ", "nJ"; any other label gives none.
    static std::optional<double> joulesPerUnit(std::string_view unit);

    int cpuZeroStreak() const { return cpuZeroStreak_; }
    bool clpcCPUMoved() const { return clpcCPUMoved_; }

private:
    int cpuZeroStreak_ = 0;
    bool clpcCPUMoved_ = false;
    std::vector<IOReportLayoutCache<Layout>> layouts_;  // one per delta position; never shrinks
};

}  // namespace quillmere
