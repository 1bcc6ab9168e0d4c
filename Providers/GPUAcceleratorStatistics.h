#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace quillmere {

// The accelerator driver's own statistics of one tick.
struct GPUAcceleratorStatistics {
    std::optional<double> deviceUtilization;       // 0...1
    std::optional<std::uint64_t> memoryInUse;      // "In use system memory", unscaled
    std::optional<std::uint64_t> memoryAllocated;  // "Alloc system memory", unscaled

    friend bool operator==(const GPUAcceleratorStatistics&,
                           const GPUAcceleratorStatistics&) = default;

    // One value of a driver's statistics dictionary. Numbers come as signed or
    // unsigned integers or doubles; `Other` stands for any value that is no
    // number (text, data, a nested dictionary).
    struct Other {
        friend bool operator==(Other, Other) { return true; }
    };
    using Value = std::variant<Other, bool, std::int64_t, std::uint64_t, double>;
    struct Entry {
        std::string_view key;
        Value value;
    };

    static constexpr std::string_view deviceUtilizationKey = "Device Utilization %";
    static constexpr std::string_view memoryInUseKey = "In use system memory";
    static constexpr std::string_view memoryAllocatedKey = "Alloc system memory";

    // The statistics in a driver's "PerformanceStatistics" dictionary (the first
    // entry of a key counts), or nothing when none of the three keys gives a
    // usable number. Booleans are not numbers here.
    static std::optional<GPUAcceleratorStatistics> fromPerformanceStatistics(
        std::span<const Entry> performanceStatistics);
};

}  // namespace quillmere
