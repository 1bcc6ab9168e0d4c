#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SystemRoot.h"
#include "Providers/FrequencyTables.h"
#include "Providers/IOReportSource.h"
#include "Shims/IOReportDelta.h"

namespace quillmere {

// Per-cluster state residencies built from the kernel's own counters, in the
// channel shape the CPU-cluster parser reads.
//
//   delta field        Linux
//   channel            one per cluster, group "CPU Stats", subgroup "CPU
//                      Complex Performance States", format state, unit "ns".
//                      A cluster is a cpufreq policy shared by several CPUs
//                      of one kind (Apple silicon: policy0 = the E cores); CPUs
//                      with a policy each (intel_pstate) form one cluster per
//                      kind. Names: "ECPU", "ECPU1"..., "PCPU", "PCPU1"...
//   states             "IDLE", "P0"..."P<n-1>" for the kind's frequency table
//                      (LinuxFrequencyTables, so "P<i>" is entry i), and "ON"
//   IDLE               (1 − busy) × Δt, where busy is the mean over the
//                      cluster's CPUs of Δ(non-idle ticks) ÷ Δ(all ticks) in
//                      /proc/stat (idle = idle + iowait + steal)
//   P<i>               busy × Δt split in proportion to the policies'
//                      Δstats/time_in_state at that frequency
//   ON                 busy × Δt when time_in_state gives nothing to split by
//                      (no stats, no table or no change): active at an
//                      unknown frequency
//   intervalNanoseconds Δt of the boot clock
//
// What the figures mean here: the active residency is the CPUs' busy share,
// not the hardware's cluster power state (Linux does not count one), and the
// mean frequency is weighted by time_in_state, which includes the idle time
// spent at each frequency; the split of busy time across states is ours.
// Machines without core kinds (homogeneous x86, a VM) have no clusters and
// every sample fails unavailable; so does a /proc/stat that cannot be read,
// which keeps the previous baseline. The first sample only takes the
// baseline, as does one on a clock that did not advance.
class LinuxCPUClusterSource final : public IOReportSource {
public:
    using Clock = std::function<std::uint64_t()>;  // boot-clock nanoseconds

    static constexpr const char* unavailableText =
        "CPU cluster data is not available on this computer";

    LinuxCPUClusterSource(SystemRoot root, const FrequencyTables& tables, Clock clock);

    std::optional<IOReportDelta> sample() override;

    // The channels this machine's clusters are reported on (empty: none).
    const std::vector<IOReportChannel>& channels() const { return channels_; }

private:
    struct Cluster {
        std::vector<int> cpus;
        std::vector<std::string> statsPaths;  // time_in_state of its policies
        std::vector<std::uint64_t> tableKilohertz;
    };
    struct Counters {
        std::vector<std::uint64_t> total;  // per CPU number
        std::vector<std::uint64_t> idle;
        std::vector<bool> seen;
        std::vector<std::uint64_t> residency;  // per cluster state, flat, in 10 ms units
    };

    bool readCounters(Counters& counters);
    void readStats(const Cluster& cluster, std::size_t first, Counters& counters);

    std::string statPath_;
    std::vector<Cluster> clusters_;
    std::vector<IOReportChannel> channels_;
    std::vector<std::int64_t> offsets_;
    Clock clock_;
    Counters previous_, current_;
    std::optional<std::uint64_t> previousTime_;
    std::string text_;
};

}  // namespace quillmere
