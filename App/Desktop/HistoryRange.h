#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace quillmere {

// The spans the History page can show, shortest first.
enum class HistoryRange { fiveMinutes, fifteenMinutes, hour, sixHours, day };

inline constexpr std::array<HistoryRange, 5> allHistoryRanges{
    HistoryRange::fiveMinutes, HistoryRange::fifteenMinutes, HistoryRange::hour,
    HistoryRange::sixHours, HistoryRange::day};

// Everything the page and its model need to know of one range.
//
// | range          | span  | bucket | merge | gap | source   | delay | focus |
// |----------------|-------|--------|-------|-----|----------|-------|-------|
// | fiveMinutes    | 300   | 300/720| 0     | 45  | recorder | 2     | 60    |
// | fifteenMinutes | 900   | 1.25   | 1.25  | 45  | recorder | 2     | 60    |
// | hour           | 3600  | 5      | 5     | 45  | recorder | 2     | 60    |
// | sixHours       | 21600 | 30     | 30    | 75  | stored   | 10    | 60    |
// | day            | 86400 | 120    | 120   | 300 | stored   | 10    | 120   |
//
// The bucket is span/720, rounded up to the store's 10 s for the long ranges;
// the five-minute range plots every recorded sample (no merging). The gap
// limit is 45 s for the short ranges and 2.5 buckets (at least 10 s) for the
// long ones; the focus window is the bucket rounded up to whole minutes.
struct HistoryRangeTraits {
    std::string_view rawValue;
    std::string_view title;
    double span;
    double bucketWidth;
    double plotMergeWidth;
    double gapLimit;
    bool readsStoredBuckets;
    double reloadDelay;
    double timeFocusWindow;

    constexpr double halfBucket() const { return bucketWidth / 2; }
};

inline constexpr std::array<HistoryRangeTraits, 5> historyRangeTable{{
    {"fiveMinutes", "5 Min", 300, 300.0 / 720.0, 0, 45, false, 2, 60},
    {"fifteenMinutes", "15 Min", 900, 1.25, 1.25, 45, false, 2, 60},
    {"hour", "1 Hour", 3600, 5, 5, 45, false, 2, 60},
    {"sixHours", "6 Hours", 21600, 30, 30, 75, true, 10, 60},
    {"day", "24 Hours", 86400, 120, 120, 300, true, 10, 120},
}};

constexpr const HistoryRangeTraits& traits(HistoryRange range) {
    return historyRangeTable[static_cast<std::size_t>(range)];
}

constexpr std::string_view title(HistoryRange range) { return traits(range).title; }
constexpr std::string_view rawValue(HistoryRange range) { return traits(range).rawValue; }

// Exactly one of the five raw values, nothing else.
constexpr std::optional<HistoryRange> historyRangeFromRawValue(std::string_view raw) {
    for (const HistoryRange range : allHistoryRanges) {
        if (traits(range).rawValue == raw) {
            return range;
        }
    }
    return std::nullopt;
}

constexpr std::chrono::seconds length(HistoryRange range) {
    return std::chrono::seconds(static_cast<long>(traits(range).span));
}

}  // namespace quillmere
