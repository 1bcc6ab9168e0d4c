#include "Providers/CPUProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/CPULoadCalculator.h"
#include "Providers/LinuxCPUTickSource.h"

namespace quillmere {

CPUProvider::CPUProvider(std::unique_ptr<CPUTickSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "cpu") {
    try {
        source_->read(previous_);
        primed_ = true;
    } catch (const MetricError&) {
        // The first sample establishes the baseline instead.
    }
}

CPUProvider CPUProvider::live() {
    return CPUProvider(std::make_unique<LinuxCPUTickSource>());
}

CPULoad CPUProvider::sample() {
    return signpost_.interval("cpu.sample", [&] {
        if (!primed_) {
            source_->read(previous_);
            primed_ = true;
            throw MetricError::notReady();
        }
        source_->read(current_);
        struct Swap {
            CPUTicks& a;
            CPUTicks& b;
            ~Swap() { std::swap(a, b); }
        } swapAfter{previous_, current_};
        return CPULoadCalculator::load(previous_, current_);
    });
}

}  // namespace quillmere
