#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/Chip.h"
#include "Providers/ChipProfile.h"
#include "Providers/SensorsSample.h"
#include "Providers/SensorsSource.h"

namespace quillmere {

// The sampler of the metric "sensors": temperatures summarised by the
// groups of the chip's profile, and fan speeds. Every sample stands alone.
class SensorsProvider {
public:
    using Sample = SensorsSample;
    static constexpr MetricID id = MetricID::sensors;

    // `profile` (may be null) must outlive the provider; the built-in
    // profiles live as long as the program.
    SensorsProvider(std::unique_ptr<SensorsSource> source, const ChipProfile* profile,
                    bool verified);
    // The machine's hwmon sensors, read for `chip`'s profile.
    static SensorsProvider live(const Chip& chip);

    // Throws MetricError: the source's own, or "No temperature or fan sensors
    // were found on this computer" when nothing believable was read.
    SensorsSample sample();
    void rebaseline() {}

private:
    std::unique_ptr<SensorsSource> source_;
    const ChipProfile* profile_;
    bool verified_;
    Signpost signpost_;
};

}  // namespace quillmere
