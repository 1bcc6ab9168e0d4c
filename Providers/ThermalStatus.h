#pragma once

#include <optional>

#include "Providers/ThermalLevel.h"
#include "Providers/ThermalPressure.h"

namespace quillmere {

// The sample of the metric "thermal".
struct ThermalStatus {
    ThermalLevel level = ThermalLevel::nominal;
    std::optional<ThermalPressure> pressure;  // none when it could not be read
    bool isThrottling = false;                // the throttle detector's verdict
    // Seconds limited without a break; none while not limited.
    std::optional<double> limitedSeconds;

    // Pressure above nominal, or a level of serious or more.
    static constexpr bool isLimited(ThermalLevel level, std::optional<ThermalPressure> pressure) {
        return (pressure && *pressure != ThermalPressure::nominal) ||
               level >= ThermalLevel::serious;
    }
    bool isLimited() const { return isLimited(level, pressure); }

    friend bool operator==(const ThermalStatus&, const ThermalStatus&) = default;
};

}  // namespace quillmere
