/*
 * Reads the sensor source and passes the raw values, with the chip's profile, to
 * SensorsCalculator. The profile is used twice: live() takes from it the keys the source should
 * read, and sample() hands it on for grouping.
 */
#include "Providers/SensorsProvider.h"

#include <string>
#include <utility>
#include <vector>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/ChipMap.h"
#include "Providers/LinuxSensorsSource.h"
#include "Providers/SensorsCalculator.h"

namespace quillmere {

SensorsProvider::SensorsProvider(std::unique_ptr<SensorsSource> source, const ChipProfile* profile,
                                 bool verified)
    : source_(std::move(source)),
      profile_(profile),
      verified_(verified),
      signpost_(LogSubsystem::providers, "sensors") {}

SensorsProvider SensorsProvider::live(const Chip& chip) {
    const ChipProfile* profile = ChipMap::profile(chip);
    std::vector<std::string> keys;
    if (profile != nullptr) {
        for (const auto& [group, groupKeys] : profile->temperatureKeys) {
            // The key texts come from description(), the same call the calculator uses for its
            // lookups, so both sides agree on the names.
            for (const SMCKey key : groupKeys) {
                keys.push_back(key.description());
            }
        }
    }
    // Without a profile the key list is empty, and the short-circuit makes the chip count as
    // unverified without touching the null pointer.
    return SensorsProvider(std::make_unique<LinuxSensorsSource>(SystemRoot::live(), keys), profile,
                           profile != nullptr && profile->isVerified(chip));
}

SensorsSample SensorsProvider::sample() {
    return signpost_.interval("sensors.sample", [&] {
        const SensorsRaw& raw = source_->read();
        SensorsSample sample = SensorsCalculator::sample(raw.smc, raw.hid, profile_, verified_);
        // Either kind of reading is enough: a machine with fans but no plausible temperature still
        // gives a sample.
        if (sample.temperatures.empty() && sample.fans.empty()) {
            throw MetricError::unavailable(
                "No temperature or fan sensors were found on this computer");
        }
        return sample;
    });
}

}  // namespace quillmere
