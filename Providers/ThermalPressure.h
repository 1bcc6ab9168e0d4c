#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The system's thermal pressure, raw values 0 to 4 as the pressure levels are
// numbered; pressures compare by them.
enum class ThermalPressure : std::int8_t {
    nominal = 0,
    moderate = 1,
    heavy = 2,
    trapping = 3,
    sleeping = 4
};

struct ThermalPressures {
    static constexpr std::array<ThermalPressure, 5> allCases = {
        ThermalPressure::nominal, ThermalPressure::moderate, ThermalPressure::heavy,
        ThermalPressure::trapping, ThermalPressure::sleeping};
};

constexpr int rawValue(ThermalPressure pressure) {
    return static_cast<int>(pressure);
}

constexpr std::string_view title(ThermalPressure pressure) {
    constexpr std::array<std::string_view, 5> titles = {"Nominal", "Moderate", "Heavy", "Trapping",
                                                        "Sleeping"};
    return titles[static_cast<std::size_t>(pressure)];
}

// Nothing for a value outside 0...4.
constexpr std::optional<ThermalPressure> thermalPressure(std::uint64_t raw) {
    if (raw > 4) {
        return std::nullopt;
    }
    return static_cast<ThermalPressure>(raw);
}

}  // namespace quillmere
