#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Insights/Culprit.h"
#include "Insights/EWMAStatistics.h"
#include "Insights/ProcessKey.h"
#include "Insights/ProcessesObservation.h"

namespace quillmere {

// Keeps the picture of which processes to blame from the stream of
// process-list readings: smoothed CPU and power per process (30 s half-life,
// so one spike does not make a culprit), since when a process has been busy
// (with hysteresis), the three largest footprints of the latest reading, and
// three smoothed machine-wide figures.
class CulpritTracker {
public:
    struct Entry {
        std::string name;
        EWMAStatistics cpu{halfLife};
        std::optional<EWMAStatistics> watts;
        double footprint = 0;
        std::optional<double> busySince;
        // The time of the latest reading that listed the process; an entry
        // the latest reading did not list is dropped.
        double lastSeen = 0;
    };

    static constexpr double halfLife = 30;
    static constexpr double busyFrom = 1.0;
    static constexpr double busyUntil = 0.5;
    static constexpr double takeOnCPU = 0.05;
    static constexpr double takeOnWatts = 0.5;
    static constexpr double silenceClearsBusy = 180;
    static constexpr std::size_t largestCount = 3;

    // A negative capacity counts as 0.
    explicit CulpritTracker(int capacity);

    // Takes one reading; a reading whose time does not advance is ignored.
    void ingest(const ProcessesObservation& observation);

    // Every entry ordered by `key(entry)`, largest first, cut to `count`.
    // Equal keys come in process-key order, so equal trackers give equal
    // lists.
    template <class Key>
    std::vector<Culprit> top(int count, Key&& key) const;
    // The entries with the most smoothed power; entries without power are
    // left out, so fewer than `count` may come back.
    std::vector<Culprit> topWatts(int count) const;

    int capacity() const { return capacity_; }
    const std::unordered_map<ProcessKey, Entry>& entries() const { return entries_; }
    std::optional<double> lastTime() const { return lastTime_; }
    const EWMAStatistics& unreadable() const { return unreadable_; }
    std::optional<double> unreadableBusySince() const { return unreadableBusySince_; }
    const EWMAStatistics& ended() const { return ended_; }
    // Whether the latest reading had processes hidden from it.
    bool hidesProcesses() const { return hidesProcesses_; }
    const EWMAStatistics& machine() const { return machine_; }
    // The largest footprints of the latest reading, largest first.
    const std::vector<Culprit>& largest() const { return largest_; }

    static Culprit culprit(const ProcessKey& key, const Entry& entry);

private:
    // Larger figures first; equal ones in process-key order.
    static bool ranksBefore(double figure, const ProcessKey& key, double otherFigure,
                            const ProcessKey& otherKey) {
        return figure != otherFigure ? figure > otherFigure : key < otherKey;
    }

    int capacity_;
    std::unordered_map<ProcessKey, Entry> entries_;
    std::optional<double> lastTime_;
    EWMAStatistics unreadable_{halfLife};
    std::optional<double> unreadableBusySince_;
    EWMAStatistics ended_{halfLife};
    bool hidesProcesses_ = false;
    EWMAStatistics machine_{halfLife};
    std::vector<Culprit> largest_;
};

template <class Key>
std::vector<Culprit> CulpritTracker::top(int count, Key&& key) const {
    std::vector<std::pair<double, const std::pair<const ProcessKey, Entry>*>> ranked;
    ranked.reserve(entries_.size());
    for (const auto& item : entries_) {
        ranked.emplace_back(key(item.second), &item);
    }
    const auto limit = std::min(ranked.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(limit),
                      ranked.end(), [](const auto& a, const auto& b) {
                          return ranksBefore(a.first, a.second->first, b.first, b.second->first);
                      });
    std::vector<Culprit> culprits;
    culprits.reserve(limit);
    for (std::size_t i = 0; i < limit; ++i) {
        culprits.push_back(culprit(ranked[i].second->first, ranked[i].second->second));
    }
    return culprits;
}

}  // namespace quillmere
