#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Store/ProcessMinuteAccumulator.h"

namespace quillmere {

// How process history is ranked.
enum class ProcessRanking { cpu, energy, memory };

inline constexpr std::array<ProcessRanking, 3> allProcessRankings = {
    ProcessRanking::cpu, ProcessRanking::energy, ProcessRanking::memory};

constexpr std::string_view rawValue(ProcessRanking ranking) {
    switch (ranking) {
        case ProcessRanking::cpu:
            return "cpu";
        case ProcessRanking::energy:
            return "energy";
        case ProcessRanking::memory:
            return "memory";
    }
    return "cpu";
}

constexpr std::optional<ProcessRanking> processRanking(std::string_view raw) {
    for (const auto ranking : allProcessRankings) {
        if (rawValue(ranking) == raw) {
            return ranking;
        }
    }
    return std::nullopt;
}

// One process over a window: averages per reading, the largest footprint and
// the minutes it was seen in. Its name is its identity.
struct ProcessHistoryEntry {
    std::string name;
    double cpu = 0;
    double watts = 0;
    std::uint64_t footprint = 0;
    std::int64_t minutes = 0;

    friend bool operator==(const ProcessHistoryEntry&, const ProcessHistoryEntry&) = default;
};

// The totals of any range of process minutes: sums of value × readings, the
// largest footprint and the number of minutes, per process name.
struct ProcessWindowSummary {
    struct Tally {
        double cpu = 0;
        double watts = 0;
        std::uint64_t footprint = 0;
        std::int64_t minutes = 0;

        friend bool operator==(const Tally&, const Tally&) = default;
    };

    std::int64_t samples = 0;
    std::int64_t minutes = 0;
    std::unordered_map<std::string, Tally> tallies;

    static ProcessWindowSummary empty() { return {}; }
    // The summary of one minute: its averages turned back into sums.
    static ProcessWindowSummary fromMinute(const ProcessMinute& minute);

    void merge(const ProcessWindowSummary& other);
    // Up to `limit` entries whose ranked value is above 0, largest first,
    // equal values by name.
    std::vector<ProcessHistoryEntry> top(ProcessRanking ranking, std::int64_t limit) const;
    bool isEmpty() const { return minutes == 0; }

    friend bool operator==(const ProcessWindowSummary&, const ProcessWindowSummary&) = default;
};

}  // namespace quillmere
