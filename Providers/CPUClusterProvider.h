#pragma once

#include <memory>
#include <string_view>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/CPUClusterParser.h"
#include "Providers/CPUClusterSample.h"
#include "Providers/FrequencyTables.h"
#include "Providers/IOReportLayoutCache.h"
#include "Providers/IOReportSource.h"

namespace quillmere {

// The sampler of the metric "cpu-clusters": per cluster its kind, mean and
// maximum frequency and active share since the previous sample.
class CPUClusterProvider {
public:
    using Sample = CPUClusterSample;
    static constexpr MetricID id = MetricID::cpuClusters;
    static constexpr std::string_view unavailableText =
        "CPU cluster data is not available on this computer";

    // The layout cache starts empty; the first sample of a fresh source is
    // not ready.
    CPUClusterProvider(std::unique_ptr<IOReportSource> source, FrequencyTables tables);

    // This machine's clusters (LinuxCPUClusterSource) with its frequency
    // tables, primed so that the first scheduled sample already has a
    // baseline.
    static CPUClusterProvider live();

    // Throws MetricError: the source's failure unchanged, notReady when the
    // source only took its baseline, unavailable when no channel is a cluster.
    CPUClusterSample sample();

    // Takes a new baseline; any result or failure is dropped.
    void rebaseline();

private:
    std::unique_ptr<IOReportSource> source_;
    FrequencyTables tables_;
    IOReportLayoutCache<CPUClusterParser::Layout> layouts_;
    Signpost signpost_;
};

}  // namespace quillmere
