#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Providers/ChipProfile.h"
#include "Providers/FanReading.h"
#include "Providers/SensorsRaw.h"
#include "Providers/SensorsSample.h"
#include "Providers/TemperatureGroup.h"

namespace quillmere {

// Turns raw sensor values into group summaries and fans. Readings that are
// not believable (a disconnected probe at -128 °C, a saturated one at
// 255 °C, a fan counter that glitched to 90,000 rpm) are left out.
struct SensorsCalculator {
    using SMCValues = decltype(SensorsRaw::smc);
    using HIDValues = decltype(SensorsRaw::hid);

    // Temperatures outside this closed range are ignored everywhere.
    static constexpr double plausibleMinimum = 5;
    static constexpr double plausibleMaximum = 130;
    static constexpr bool isPlausible(double celsius) {
        return celsius >= plausibleMinimum && celsius <= plausibleMaximum;
    }

    // HID service-name prefixes and the groups they fill, in this order.
    static constexpr std::array<std::pair<std::string_view, TemperatureGroup>, 3> hidGroups = {{
        {"PMU tdie", TemperatureGroup::soc},
        {"NAND", TemperatureGroup::storage},
        {"gas gauge battery", TemperatureGroup::battery},
    }};
    // The first prefix of `group`, or none.
    static std::optional<std::string_view> hidPrefix(TemperatureGroup group);

    // The key texts of fan n: actual speed "F<n>Ac", minimum "F<n>Mn",
    // maximum "F<n>Mx", for n = 0 to 9.
    struct FanKeys {
        std::string actual, minimum, maximum;
    };
    static const std::array<FanKeys, 10>& fanKeys();

    // A fan count must be above 0 and below this; a speed at or above the
    // fastest is not believed.
    static constexpr double fanCountLimit = 11;
    static constexpr double fastestRPM = 20000;

    static SensorsSample sample(const SMCValues& smc, const HIDValues& hid,
                                const ChipProfile* profile, bool verified);
    static std::vector<FanReading> fans(const SMCValues& smc);
};

}  // namespace quillmere
