/*
 * Keeps the last snapshot as a baseline and reports the usage between it and a new read. The
 * constructor takes the first baseline, so the first sample can already succeed.
 */
#include "Providers/SelfUsageProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/LinuxSelfUsageSource.h"
#include "Providers/SelfUsageCalculator.h"

namespace quillmere {

SelfUsageProvider::SelfUsageProvider(std::unique_ptr<SelfUsageSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "self-usage") {
    // A failed first read is tolerated: previous_ stays empty, and the first successful read in
    // sample() becomes the baseline.
    try {
        previous_ = source_->read();
    } catch (const MetricError&) {
    }
}

SelfUsageProvider SelfUsageProvider::live() {
    return SelfUsageProvider(std::make_unique<LinuxSelfUsageSource>());
}

SelfUsage SelfUsageProvider::sample() {
    return signpost_.interval("self-usage.sample", [&] {
        const SelfUsageSnapshot current = source_->read();
        // Stores the new baseline before throwing, so the next call has something to compare with.
        // If read() itself throws, the old baseline stays.
        if (!previous_ || current.timestamp <= previous_->timestamp) {
            previous_ = current;
            throw MetricError::notReady();
        }
        const SelfUsage usage = SelfUsageCalculator::usage(*previous_, current);
        previous_ = current;
        return usage;
    });
}

}  // namespace quillmere
