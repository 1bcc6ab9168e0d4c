/*
 * Condenses raw sensor readings into one summary per temperature group and a list of fans. For
 * each group, the SMC values named by the chip profile and the HID values matched by name prefix
 * are pooled, filtered for plausibility and averaged. Fans are read from the SMC values alone and
 * need no profile.
 */
#include "Providers/SensorsCalculator.h"

#include <cmath>
#include <limits>

namespace quillmere {

std::optional<std::string_view> SensorsCalculator::hidPrefix(TemperatureGroup group) {
    for (const auto& [prefix, g] : hidGroups) {
        if (g == group) {
            return prefix;
        }
    }
    return std::nullopt;
}

// Built once, since the texts never change and fans() asks for them on each pass of its loop.
const std::array<SensorsCalculator::FanKeys, 10>& SensorsCalculator::fanKeys() {
    static const std::array<FanKeys, 10> keys = [] {
        std::array<FanKeys, 10> out;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const std::string stem = "F" + std::to_string(n);
            out[n] = {stem + "Ac", stem + "Mn", stem + "Mx"};
        }
        return out;
    }();
    return keys;
}

SensorsSample SensorsCalculator::sample(const SMCValues& smc, const HIDValues& hid,
                                        const ChipProfile* profile, bool verified) {
    SensorsSample out;
    out.temperatures.reserve(TemperatureGroups::allCases.size());
    for (const TemperatureGroup group : TemperatureGroups::allCases) {
        std::int64_t count = 0;
        double sum = 0;
        // Starts below any reading, so the first accepted value becomes the maximum.
        double maximum = -std::numeric_limits<double>::infinity();
        const auto take = [&](double celsius) {
            // NaN fails both comparisons and is dropped too. Readings of 40, 60 and 200 leave a
            // count of 2, a mean of 50 and a maximum of 60.
            if (isPlausible(celsius)) {
                ++count;
                sum += celsius;
                maximum = std::max(maximum, celsius);
            }
        };
        if (profile != nullptr) {
            if (const auto keys = profile->temperatureKeys.find(group);
                keys != profile->temperatureKeys.end()) {
                for (const SMCKey key : keys->second) {
                    if (const auto value = smc.find(key.description()); value != smc.end()) {
                        take(value->second);
                    }
                }
            }
        }
        if (const auto prefix = hidPrefix(group)) {
            for (const auto& [name, values] : hid) {
                // substr stops at the end of a shorter name, which then simply does not match.
                if (std::string_view(name).substr(0, prefix->size()) == *prefix) {
                    for (const double value : values) {
                        take(value);
                    }
                }
            }
        }
        // A group without an accepted reading is left out, which also avoids dividing by zero and
        // reporting minus infinity.
        if (count > 0) {
            out.temperatures.push_back({group, sum / static_cast<double>(count), maximum, count});
        }
    }
    out.fans = fans(smc);
    out.isVerifiedChip = verified;
    out.hasChipProfile = profile != nullptr;
    return out;
}

std::vector<FanReading> SensorsCalculator::fans(const SMCValues& smc) {
    std::vector<FanReading> out;
    const auto count = smc.find("FNum");
    // Bounds the count before the cast. The limit of 11 lets at most 10 through after truncation,
    // matching the ten entries of fanKeys(); raising it means enlarging that array as well.
    if (count == smc.end() || !std::isfinite(count->second) || !(count->second > 0) ||
        !(count->second < fanCountLimit)) {
        return out;
    }
    // A count of 2.9 gives 2 fans, and 0.5 gives none.
    const auto n = static_cast<std::size_t>(std::trunc(count->second));
    out.reserve(n);
    const auto valueOf = [&](const std::string& key) -> std::optional<double> {
        const auto value = smc.find(key);
        return value == smc.end() ? std::nullopt : std::optional<double>(value->second);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const FanKeys& keys = fanKeys()[i];
        const auto speed = valueOf(keys.actual);
        // A stopped fan at 0 rpm is kept. A skipped fan leaves a gap, as the others keep their own
        // index, and a missing minimum or maximum stays empty without dropping the fan.
        if (speed && *speed >= 0 && *speed < fastestRPM) {
            out.push_back({static_cast<std::int64_t>(i), *speed, valueOf(keys.minimum),
                           valueOf(keys.maximum)});
        }
    }
    return out;
}

}  // namespace quillmere
