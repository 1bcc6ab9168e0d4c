#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Integration/MetricsSnapshot.h"

namespace quillmere {

// What a widget shows of a snapshot, rounded as the widget rounds it: two
// snapshots with equal digests look the same on screen, so only a
// significant difference is worth a timeline reload.
struct WidgetDisplay {
    std::optional<std::int64_t> cpuPercent;
    std::optional<std::int64_t> memoryPercent;
    std::optional<std::string> memoryPressure;
    std::optional<std::int64_t> networkDownKilobytes;  // 1000 bytes per second
    std::optional<std::int64_t> networkUpKilobytes;
    std::optional<std::int64_t> powerTenths;  // tenths of a watt
    std::optional<std::int64_t> batteryPercent;
    std::optional<std::string> batteryState;
    std::optional<std::string> thermalLevel;
    std::optional<bool> throttling;
    std::int64_t insightCount = 0;

    WidgetDisplay() = default;
    explicit WidgetDisplay(const MetricsSnapshot& snapshot);

    // Whether this digest differs enough from the one of the last reload.
    // Network and power figures alone never count; they only change often.
    bool isSignificantChange(const WidgetDisplay& previous) const;

    friend bool operator==(const WidgetDisplay&, const WidgetDisplay&) = default;

    // Rounding rules, halves away from zero. percent: NaN gives nothing, at
    // or below 0 gives 0, above 1 gives 100. whole: not finite gives
    // nothing, otherwise clamped into ±1e15 and rounded.
    static std::optional<std::int64_t> percent(double fraction);
    static std::optional<std::int64_t> whole(double value);
};

}  // namespace quillmere
