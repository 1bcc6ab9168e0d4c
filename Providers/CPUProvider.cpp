/*
 * Couples a tick source to a pair of readings: construction primes the pair, and each sample()
 * reads into it and has CPULoadCalculator compare the previous reading with the current one.
 */
#include "Providers/CPUProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/CPULoadCalculator.h"
#include "Providers/LinuxCPUTickSource.h"

namespace quillmere {

CPUProvider::CPUProvider(std::unique_ptr<CPUTickSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "cpu") {
    // The lambda uses source_, which is declared before ticks_ and so is already set.
    ticks_.prime([&](CPUTicks& ticks) { source_->read(ticks); });
}

CPUProvider CPUProvider::live() {
    return CPUProvider(std::make_unique<LinuxCPUTickSource>());
}

CPULoad CPUProvider::sample() {
    return signpost_.interval("cpu.sample", [&] {
        return ticks_.advance([&](CPUTicks& ticks) { source_->read(ticks); },
                              &CPULoadCalculator::load);
    });
}

}  // namespace quillmere
