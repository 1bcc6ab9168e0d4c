#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillmere {

// How hot the machine runs, by the platform's own scale: nominal, fair
// (fans), serious (performance reduced), critical (close to shutting down).
// Raw values 0 to 3; levels compare by them.
enum class ThermalLevel : std::int8_t { nominal = 0, fair = 1, serious = 2, critical = 3 };

struct ThermalLevels {
    static constexpr std::array<ThermalLevel, 4> allCases = {
        ThermalLevel::nominal, ThermalLevel::fair, ThermalLevel::serious, ThermalLevel::critical};
};

constexpr int rawValue(ThermalLevel level) {
    return static_cast<int>(level);
}

constexpr std::string_view title(ThermalLevel level) {
    constexpr std::array<std::string_view, 4> titles = {"Nominal", "Fair", "Serious", "Critical"};
    return titles[static_cast<std::size_t>(level)];
}

// A thermal-state number as a level: above 3 is critical, below 0 nominal.
constexpr ThermalLevel thermalLevelClamping(std::int64_t state) {
    if (state <= 0) {
        return ThermalLevel::nominal;
    }
    if (state >= 3) {
        return ThermalLevel::critical;
    }
    return static_cast<ThermalLevel>(state);
}

}  // namespace quillmere
