#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/ImportantCapacitySample.h"
#include "Providers/ImportantCapacitySource.h"

namespace quillmere {

// The sampler of the metric "disk-available": measures at most once a
// minute whatever the interval it is leased at, and reports nothing between.
class ImportantCapacityProvider {
public:
    using Sample = ImportantCapacitySample;
    static constexpr MetricID id = MetricID::diskAvailable;
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t measurementInterval = 60'000'000'000ull;

    ImportantCapacityProvider(std::unique_ptr<ImportantCapacitySource> source, Clock clock);
    static ImportantCapacityProvider live();

    ImportantCapacitySample sample();
    // Nothing depends on an earlier sample, and a pause must not move the schedule.
    void rebaseline() {}

private:
    std::unique_ptr<ImportantCapacitySource> source_;
    Clock clock_;
    std::optional<std::uint64_t> measuredAt_;
    Signpost signpost_;
};

}  // namespace quillmere
