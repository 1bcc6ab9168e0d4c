/*
 * Holds one IOReport sampler for the life of the source and turns its failures into metric errors.
 * Both constructors pass through subscribe, which either fills the sampler or leaves it empty, and
 * that outcome decides what each later sample call does. Library error text goes only to the log,
 * while callers get the stored reason.
 */
#include "Providers/LiveIOReportSource.h"

#include "Core/MetricError.h"
#include "Providers/ProviderLogs.h"
#include "Shims/ShimError.h"

namespace quillmere {

LiveIOReportSource::LiveIOReportSource(std::string reason,
                                       const std::vector<IOReportSelector>& selectors,
                                       IOReportSampler::Environment environment)
    : reason_(std::move(reason)) {
    subscribe(selectors, std::move(environment));
}

LiveIOReportSource::LiveIOReportSource(std::string reason,
                                       const std::vector<IOReportHiddenChannel>& hidden,
                                       IOReportSampler::Environment environment)
    : reason_(std::move(reason)) {
    subscribe(hidden, std::move(environment));
}

// One body serves both channel list types. Only a ShimError is absorbed here, so the constructor
// then still completes, with no sampler.
template <class Channels>
void LiveIOReportSource::subscribe(const Channels& channels,
                                   IOReportSampler::Environment environment) {
    try {
        sampler_.emplace(channels, std::move(environment));
    } catch (const ShimError& error) {
        siliconLog().info("IOReport source unavailable: {}", error.description());
    }
}

std::optional<IOReportDelta> LiveIOReportSource::sample() {
    if (!sampler_) {
        throw MetricError::unavailable(reason_);
    }
    try {
        // An empty result from the sampler is passed on as it is, not turned into an error.
        return sampler_->sample();
    } catch (const ShimError& error) {
        siliconLog().debug("IOReport sample failed: {}", error.description());
        throw MetricError::unavailable(reason_);
    }
}

}  // namespace quillmere
