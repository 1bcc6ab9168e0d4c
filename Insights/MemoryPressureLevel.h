#pragma once

#include <optional>

namespace quillmere {

// Ordered by raw value: normal before warning before critical.
enum class MemoryPressureLevel { normal = 0, warning = 1, critical = 2 };

constexpr int rawValue(MemoryPressureLevel level) {
    return static_cast<int>(level);
}

constexpr std::optional<MemoryPressureLevel> memoryPressureLevelFromRawValue(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<MemoryPressureLevel>(raw);
}

}  // namespace quillmere
