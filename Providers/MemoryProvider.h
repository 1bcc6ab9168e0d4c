#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/MemorySource.h"
#include "Providers/MemoryUsage.h"

namespace quillmere {

// The sampler of the metric "memory". Every sample stands alone.
class MemoryProvider {
public:
    using Sample = MemoryUsage;
    static constexpr MetricID id = MetricID::memory;

    explicit MemoryProvider(std::unique_ptr<MemorySource> source);
    static MemoryProvider live();

    MemoryUsage sample();
    void rebaseline() {}

private:
    std::unique_ptr<MemorySource> source_;
    Signpost signpost_;
};

}  // namespace quillmere
