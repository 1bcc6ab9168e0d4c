/*
 * Builds one GPU sample per tick from two sources. The IOReport source is read first, and its
 * delta becomes residencies through a layout cached by channel list. The accelerator's statistics
 * are read next and are attached to that result, or replace it when there is none. The source
 * measures between calls, so it needs one earlier call as a baseline before a tick can succeed.
 */
#include "Providers/GPUProvider.h"

#include <optional>
#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/FrequencyTables.h"
#include "Providers/LinuxGPUAcceleratorSource.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "Providers/ProviderLogs.h"

namespace quillmere {

GPUProvider::GPUProvider(std::unique_ptr<IOReportSource> source,
                         std::unique_ptr<GPUAcceleratorSource> accelerator,
                         std::vector<double> gpuTable)
    : source_(std::move(source)),
      accelerator_(std::move(accelerator)),
      gpuTable_(std::move(gpuTable)),
      signpost_(LogSubsystem::providers, "gpu") {}

GPUProvider GPUProvider::live() {
    GPUProvider provider(std::make_unique<LinuxGPUResidencySource>(),
                         std::make_unique<LinuxGPUAcceleratorSource>(),
                         FrequencyTables::current().gpu);
    try {
        (void)provider.source_->sample();
    } catch (const MetricError&) {
        // Only the baseline matters here; the first tick reports the failure.
    }
    return provider;
}

GPUSample GPUProvider::sample() {
    return signpost_.interval("gpu.sample", [&] {
        std::optional<GPUSample> fromIOReport;
        std::optional<MetricError> sourceFailure;
        try {
            const auto delta = source_->sample();
            if (!delta) {
                throw MetricError::notReady();
            }
            // The reference points into the cache and lasts only until the next layout() call, so
            // it is used at once.
            const GPUParser::Layout& layout =
                layouts_.layout(delta->channels, [&](const std::vector<IOReportChannel>& channels) {
                    return GPUParser::layout(channels, gpuTable_);
                });
            fromIOReport = GPUParser::parse(*delta, layout);
        } catch (const MetricError& error) {
            // The notReady thrown above lands here too and goes on to the caller, so a
            // baseline-only tick does not fall back to the statistics.
            if (error.isNotReady()) {
                throw;
            }
            // Held back because the statistics may still answer this tick; it is thrown further
            // down only if they cannot.
            sourceFailure = error;
        }

        std::optional<GPUAcceleratorStatistics> statistics;
        signpost_.interval("gpu.accelerator", [&] {
            try {
                statistics = accelerator_->statistics();
            } catch (const MetricError&) {
                // Statistics are extra; their absence is not a failure.
            }
        });

        if (fromIOReport) {
            fromIOReport->accelerator = statistics;
            return *fromIOReport;
        }
        // Statistics that lack a utilization cannot replace the residencies, since the sample
        // would then have no activity figure.
        if (!statistics || !statistics->deviceUtilization) {
            // The source's own reason, when it gave one, says more than ours:
            // a counter that stands still is not a machine without counters.
            if (sourceFailure) {
                throw *sourceFailure;
            }
            throw MetricError::unavailable(unavailableReason);
        }
        // The flag limits the message to once per provider instead of once per tick.
        if (!loggedFallback_) {
            loggedFallback_ = true;
            siliconLog().info(
                "GPU activity from the accelerator's statistics: IOReport unavailable");
        }
        return GPUSample::fromAccelerator(*statistics);
    });
}

// Takes a sample and drops its delta, so the next tick covers only the time since this call.
void GPUProvider::rebaseline() {
    try {
        (void)source_->sample();
    } catch (const MetricError&) {
        // A source that cannot sample has no baseline to restart.
    }
}

}  // namespace quillmere
