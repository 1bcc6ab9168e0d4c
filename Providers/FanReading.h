#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// One fan's speed, with its limits where the hardware gives them.
struct FanReading {
    std::int64_t index = 0;  // the fan's number n in its keys ("F<n>Ac"), from 0
    double rpm = 0;
    std::optional<double> minimumRPM;
    std::optional<double> maximumRPM;

    // Where the speed lies between the limits, 0 to 1; none without both
    // limits or when the minimum is not below the maximum.
    std::optional<double> fraction() const;

    friend bool operator==(const FanReading&, const FanReading&) = default;
};

// JSON: "index", "rpm", "minimumRPM", "maximumRPM"; absent limits left out.
void to_json(nlohmann::json& j, const FanReading& fan);
void from_json(const nlohmann::json& j, FanReading& fan);

}  // namespace quillmere
