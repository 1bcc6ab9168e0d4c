/*
 * Combines process minutes into totals for a longer window and ranks the processes in it. Each
 * minute's averages are turned back into sums, so merging is plain addition and minutes with more
 * readings weigh more. Only top divides again, by the readings of the whole window.
 */
#include "Store/ProcessWindowSummary.h"

#include <algorithm>

namespace quillmere {

ProcessWindowSummary ProcessWindowSummary::fromMinute(const ProcessMinute& minute) {
    ProcessWindowSummary summary;
    summary.samples = minute.samples;
    summary.minutes = 1;
    const auto n = static_cast<double>(minute.samples);
    for (const auto& entry : minute.entries) {
        // An average cpu of 0.2 over 3 readings becomes the sum 0.6; the final 1 counts this
        // minute.
        summary.tallies[entry.name] = {entry.cpu * n, entry.watts * n, entry.footprint, 1};
    }
    return summary;
}

void ProcessWindowSummary::merge(const ProcessWindowSummary& other) {
    samples += other.samples;
    minutes += other.minutes;
    for (const auto& [name, tally] : other.tallies) {
        // A new name takes the other tally as it is; only a known one needs adding up.
        auto [it, inserted] = tallies.try_emplace(name, tally);
        if (!inserted) {
            it->second.cpu += tally.cpu;
            it->second.watts += tally.watts;
            it->second.footprint = std::max(it->second.footprint, tally.footprint);
            it->second.minutes += tally.minutes;
        }
    }
}

std::vector<ProcessHistoryEntry> ProcessWindowSummary::top(ProcessRanking ranking,
                                                           std::int64_t limit) const {
    // Also guards the division by samples below.
    if (samples <= 0 || limit <= 0) {
        return {};
    }
    const auto n = static_cast<double>(samples);
    const auto value = [ranking](const ProcessHistoryEntry& entry) {
        switch (ranking) {
            case ProcessRanking::cpu:
                return entry.cpu;
            case ProcessRanking::energy:
                return entry.watts;
            case ProcessRanking::memory:
                return static_cast<double>(entry.footprint);
        }
        return entry.cpu;
    };
    std::vector<ProcessHistoryEntry> entries;
    for (const auto& [name, tally] : tallies) {
        // Minutes without the process count as zero: a sum of 0.6 in a window of 6 readings gives
        // 0.1.
        ProcessHistoryEntry entry{name, tally.cpu / n, tally.watts / n, tally.footprint,
                                  tally.minutes};
        if (value(entry) > 0) {
            entries.push_back(std::move(entry));
        }
    }
    std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        const double va = value(a);
        const double vb = value(b);
        if (va != vb) {
            return va > vb;
        }
        return a.name < b.name;
    });
    // Cut only after sorting, so the entries dropped are the lowest ranked.
    if (static_cast<std::int64_t>(entries.size()) > limit) {
        entries.resize(static_cast<std::size_t>(limit));
    }
    return entries;
}

}  // namespace quillmere
