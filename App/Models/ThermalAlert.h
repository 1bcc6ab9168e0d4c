#pragma once

#include <optional>
#include <string>

#include "Core/StatusLevel.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

// What the thermal state says to the user: high with "Throttling" while the
// machine throttles; elevated with "Thermal Pressure " and the pressure's
// name (the level's name when there is no pressure) while it is limited;
// otherwise nothing. The sensors item, its popover and the module pages show
// it the same way.
struct ThermalAlert {
    StatusLevel level = StatusLevel::normal;
    std::string sentence;

    static std::optional<ThermalAlert> of(const std::optional<ThermalStatus>& thermal);

    friend bool operator==(const ThermalAlert&, const ThermalAlert&) = default;
};

inline std::optional<ThermalAlert> ThermalAlert::of(const std::optional<ThermalStatus>& thermal) {
    if (!thermal) {
        return std::nullopt;
    }
    if (thermal->isThrottling) {
        return ThermalAlert{StatusLevel::high, "Throttling"};
    }
    if (thermal->isLimited()) {
        return ThermalAlert{
            StatusLevel::elevated,
            "Thermal Pressure " +
                std::string(thermal->pressure ? title(*thermal->pressure) : title(thermal->level))};
    }
    return std::nullopt;
}

}  // namespace quillmere
