/*
 * Names the selectable history spans and gives each one its length in seconds.
 */
#pragma once

#include <array>
#include <chrono>

namespace quillmere {

// The spans the History page can show.
enum class HistoryRange { fiveMinutes, fifteenMinutes, hour, sixHours, day };

inline constexpr std::array<HistoryRange, 5> allHistoryRanges{
    HistoryRange::fiveMinutes, HistoryRange::fifteenMinutes, HistoryRange::hour,
    HistoryRange::sixHours, HistoryRange::day};

// The enumerator's position is the index, so the table must keep the enum's order: `hour` is 2 and
// yields 3600.
constexpr std::chrono::seconds length(HistoryRange range) {
    constexpr std::array<long, 5> seconds{300, 900, 3600, 21600, 86400};
    return std::chrono::seconds(seconds[static_cast<std::size_t>(range)]);
}

}  // namespace quillmere
