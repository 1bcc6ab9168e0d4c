#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

// How worrying a value is, from least to most. Levels compare by their raw
// value, so std::max of two levels is the more worrying one.
enum class StatusLevel : std::uint8_t {
    normal = 0,
    elevated = 1,
    high = 2,
    critical = 3,
};

inline constexpr std::array<StatusLevel, 4> allStatusLevels{
    StatusLevel::normal, StatusLevel::elevated, StatusLevel::high, StatusLevel::critical};

constexpr int rawValue(StatusLevel level) {
    return static_cast<int>(level);
}

constexpr std::optional<StatusLevel> statusLevelFromRawValue(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allStatusLevels.size())) {
        return std::nullopt;
    }
    return allStatusLevels[static_cast<std::size_t>(raw)];
}

}  // namespace quillmere
