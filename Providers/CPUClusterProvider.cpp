/*
 * Produces cluster samples from the change in performance-state residencies between two readings
 * of the source. The delta's channel list selects a layout through layouts_, and the parser then
 * applies that layout to the delta's residencies. The baseline lives in the source, so sample()
 * and rebaseline() draw on the same one.
 */
#include "Providers/CPUClusterProvider.h"

#include <string>
#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/SystemRoot.h"
#include "Providers/LinuxCPUClusterSource.h"

namespace quillmere {

CPUClusterProvider::CPUClusterProvider(std::unique_ptr<IOReportSource> source,
                                       FrequencyTables tables)
    : source_(std::move(source)),
      tables_(std::move(tables)),
      signpost_(LogSubsystem::providers, "cpu-clusters") {}

CPUClusterProvider CPUClusterProvider::live() {
    const FrequencyTables& tables = FrequencyTables::current();
    CPUClusterProvider provider(
        std::make_unique<LinuxCPUClusterSource>(SystemRoot::live(), tables, &MonotonicClock::now),
        tables);
    provider.rebaseline();
    return provider;
}

CPUClusterSample CPUClusterProvider::sample() {
    return signpost_.interval("cpu-clusters.sample", [&] {
        const auto delta = source_->sample();
        if (!delta) {
            throw MetricError::notReady();
        }
        // A layout depends on the channel list and the fixed tables_, not on residencies, so one
        // can serve many deltas.
        const auto& layout = layouts_.layout(delta->channels, [&](const auto& channels) {
            return CPUClusterParser::layout(channels, tables_.efficiency, tables_.performance);
        });
        CPUClusterSample result{CPUClusterParser::parse(*delta, layout)};
        // Nothing recognised as a cluster is reported apart from notReady, which stands for a
        // missing baseline.
        if (result.clusters.empty()) {
            throw MetricError::unavailable(std::string(unavailableText));
        }
        return result;
    });
}

void CPUClusterProvider::rebaseline() {
    try {
        (void)source_->sample();
    } catch (...) {
        // Only the new baseline matters here.
    }
}

}  // namespace quillmere
