#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The pressure level the user sees.
enum class MemoryPressure { normal, warning, critical, unknown };

// The level as the user reads it: "Normal", "Warning", "Critical", "Unknown".
constexpr std::string_view memoryPressureName(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return "Normal";
        case MemoryPressure::warning:
            return "Warning";
        case MemoryPressure::critical:
            return "Critical";
        case MemoryPressure::unknown:
            break;
    }
    return "Unknown";
}

// From the kernel's level: 1 normal, 2 warning, 4 critical, anything else unknown.
constexpr MemoryPressure memoryPressure(std::int32_t kernelLevel) {
    switch (kernelLevel) {
        case 1:
            return MemoryPressure::normal;
        case 2:
            return MemoryPressure::warning;
        case 4:
            return MemoryPressure::critical;
        default:
            return MemoryPressure::unknown;
    }
}

// The sample of the metric "memory". used + cached + free = total.
struct MemoryUsage {
    std::uint64_t total = 0;
    std::uint64_t app = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressed = 0;
    std::uint64_t cached = 0;
    std::uint64_t free = 0;
    std::uint64_t used = 0;
    std::uint64_t swapUsed = 0;
    std::uint64_t swapTotal = 0;
    MemoryPressure pressure = MemoryPressure::unknown;
    std::optional<float> availableFraction;

    float usedFraction() const {
        return total == 0
                   ? 0.0f
                   : static_cast<float>(static_cast<double>(used) / static_cast<double>(total));
    }

    friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;
};

}  // namespace quillmere
