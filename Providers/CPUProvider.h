#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/CPULoad.h"
#include "Providers/CPUTickSource.h"
#include "Providers/CPUTicks.h"
#include "Providers/PairedReadings.h"

namespace quillmere {

// The sampler of the metric "cpu". Two tick buffers are swapped from tick to
// tick, so a steady core count costs no counter storage.
class CPUProvider {
public:
    using Sample = CPULoad;
    static constexpr MetricID id = MetricID::cpu;

    // Takes the priming read; its failure only leaves the provider unprimed.
    explicit CPUProvider(std::unique_ptr<CPUTickSource> source);
    static CPUProvider live();

    CPULoad sample();

    bool isPrimed() const { return ticks_.isPrimed(); }

private:
    std::unique_ptr<CPUTickSource> source_;
    PairedReadings<CPUTicks> ticks_;
    Signpost signpost_;
};

}  // namespace quillmere
