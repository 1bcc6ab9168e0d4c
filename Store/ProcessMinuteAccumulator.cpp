/*
 * Collects process readings into the one open minute and, when it closes, appends its reduced form
 * to the closed list. A minute closes when a reading of a later minute arrives, when closeExpired
 * finds its grace period over, or when closeCurrent is called directly. Minutes only move forward:
 * the newest closed start is remembered, so a late reading cannot reopen a minute. Sums are kept
 * while the minute is open and are divided by the number of readings only in entries.
 */
#include "Store/ProcessMinuteAccumulator.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillmere {
namespace {

// Rounds down to a multiple of 60, below zero too: 125.5 gives 120 and -1 gives -60. NaN,
// infinities and times too large for an int64 give nothing, because casting them would be
// undefined.
std::optional<std::int64_t> minuteStart(double wallTime) {
    const double start = std::floor(wallTime / 60.0) * 60.0;
    if (!std::isfinite(start) || start < -9.2e18 || start > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(start);
}

// Names compare by their UTF-8 bytes, which is the order of their scalar values.
template <class Value>
void selectTop(const std::vector<ProcessMinute::Entry>& all, Value value, double threshold,
               std::size_t count, std::set<std::string>& notable, bool nonZeroOnly = false) {
    std::vector<const ProcessMinute::Entry*> candidates;
    for (const auto& entry : all) {
        const double v = value(entry);
        if (nonZeroOnly ? v != 0 : v >= threshold) {
            candidates.push_back(&entry);
        }
    }
    // Equal values are ordered by name, because the entries come from a hash map in no fixed order
    // and the cut at `count` must not depend on it.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto* a, const auto* b) {
        const double va = value(*a);
        const double vb = value(*b);
        if (va != vb) {
            return va > vb;
        }
        return a->name < b->name;
    });
    for (std::size_t i = 0; i < candidates.size() && i < count; ++i) {
        notable.insert(candidates[i]->name);
    }
}

}  // namespace

void ProcessMinuteAccumulator::add(const std::vector<ProcessActivity>& processes, double wallTime) {
    const auto m = minuteStart(wallTime);
    // newestClosed_ starts at the smallest int64, so before the first close no real minute is
    // refused here.
    if (!m || newestClosed_ >= *m) {
        return;
    }
    if (!start_) {
        start_ = *m;
        samples_ = 0;
    } else if (*m < *start_) {
        return;
    } else if (*start_ < *m) {
        closeCurrent();
        start_ = *m;
        samples_ = 0;
    }
    // One reading is summed by name on its own before it joins the minute. Two processes of one
    // name at 100 and 50 make 150; if the next reading totals 120, the minute's footprint stays
    // 150.
    reading_.clear();
    for (const auto& process : processes) {
        auto& tally = reading_[process.name];
        tally.cpu += static_cast<double>(process.cpu);
        tally.watts += static_cast<double>(process.watts);
        // Footprints of one reading add up; saturate rather than wrap.
        tally.footprint = process.footprint > UINT64_MAX - tally.footprint
                              ? UINT64_MAX
                              : tally.footprint + process.footprint;
    }
    for (const auto& [name, reading] : reading_) {
        auto found = tallies_.find(name);
        if (found == tallies_.end()) {
            tallies_.emplace(name, reading);
            continue;
        }
        found->second.cpu += reading.cpu;
        found->second.watts += reading.watts;
        found->second.footprint = std::max(found->second.footprint, reading.footprint);
    }
    // A reading with no processes counts as well and lowers the averages.
    ++samples_;
}

void ProcessMinuteAccumulator::closeCurrent() {
    if (start_ && samples_ >= 1) {
        // The entries must be computed before the tallies are cleared below.
        closed.push_back({*start_, samples_, entries(tallies_, samples_)});
        newestClosed_ = *start_;
    }
    start_.reset();
    samples_ = 0;
    tallies_.clear();
}

void ProcessMinuteAccumulator::closeExpired(double now) {
    if (std::isnan(now) || !start_) {
        return;
    }
    // A minute starting at 120 ends at 180 and closes once now reaches 195.
    if (static_cast<double>(*start_ + 60) + grace <= now) {
        closeCurrent();
    }
}

void ProcessMinuteAccumulator::dropOldest(std::size_t n) {
    const auto count = std::min(n, closed.size());
    closed.erase(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(count));
}

std::optional<ProcessMinute> ProcessMinuteAccumulator::currentMinute() const {
    if (!start_ || samples_ < 1) {
        return std::nullopt;
    }
    return ProcessMinute{*start_, samples_, entries(tallies_, samples_)};
}

std::vector<ProcessMinute::Entry> ProcessMinuteAccumulator::entries(const Tallies& tallies,
                                                                    std::int64_t samples) {
    if (samples < 1) {
        return {};
    }
    const auto n = static_cast<double>(samples);
    std::vector<ProcessMinute::Entry> all;
    all.reserve(tallies.size());
    for (const auto& [name, tally] : tallies) {
        // Divides by all readings of the minute, not just those that saw the process: a cpu of 0.6
        // in one of 3 readings averages 0.2.
        all.push_back({name, tally.cpu / n, tally.watts / n, tally.footprint});
    }
    // A set, so a process that leads in several rankings is listed once; the result has at most 5
    // + 3 + 3 = 11 entries.
    std::set<std::string> notable;
    selectTop(
        all, [](const auto& e) { return e.cpu; }, 0.01, 5, notable);
    selectTop(
        all, [](const auto& e) { return e.watts; }, 0.01, 3, notable);
    selectTop(
        all, [](const auto& e) { return static_cast<double>(e.footprint); }, 0, 3, notable, true);

    std::vector<ProcessMinute::Entry> result;
    for (auto& entry : all) {
        if (notable.contains(entry.name)) {
            result.push_back(std::move(entry));
        }
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.cpu != b.cpu) {
            return a.cpu > b.cpu;
        }
        return a.name < b.name;
    });
    return result;
}

}  // namespace quillmere
