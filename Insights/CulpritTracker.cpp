#include "Insights/CulpritTracker.h"

#include <cmath>

#include "Insights/SampleTime.h"

namespace quillmere {

namespace {

// Room for an ordinary process list, so that growth does not rehash.
constexpr std::size_t reservedEntries = 128;

// A power figure that is not a number tells nothing; it must not create
// power statistics that would then read as 0 W.
std::optional<double> finitePower(const std::optional<double>& watts) {
    if (watts && std::isfinite(*watts)) {
        return watts;
    }
    return std::nullopt;
}

// Busy from a smoothed share of 1.0 on, no longer busy below 0.5.
void markBusy(std::optional<double>& busySince, double mean, double time) {
    if (!busySince) {
        if (mean >= CulpritTracker::busyFrom) {
            busySince = time;
        }
    } else if (mean < CulpritTracker::busyUntil) {
        busySince.reset();
    }
}

}  // namespace

CulpritTracker::CulpritTracker(int capacity) : capacity_(std::max(capacity, 0)) {
    entries_.reserve(reservedEntries);
    largest_.reserve(largestCount + 1);
}

Culprit CulpritTracker::culprit(const ProcessKey& key, const Entry& entry) {
    std::optional<double> watts;
    if (entry.watts && !entry.watts->isEmpty()) {
        watts = entry.watts->mean();
    }
    return Culprit{key, entry.name, entry.cpu.mean(), watts, entry.footprint, entry.busySince};
}

void CulpritTracker::ingest(const ProcessesObservation& observation) {
    const double time = observation.time;
    if (!SampleTime::advances(lastTime_, time)) {
        return;
    }
    const std::optional<double> previous = lastTime_;
    lastTime_ = time;
    if (previous && time - *previous > silenceClearsBusy) {
        // Nothing is known about the silence, so nobody has been busy
        // through it; marks restart with this reading.
        unreadableBusySince_.reset();
        for (auto& item : entries_) {
            item.second.busySince.reset();
        }
    }

    unreadable_.update(observation.unreadableCPU, time);
    markBusy(unreadableBusySince_, unreadable_.mean(), time);
    ended_.update(observation.endedPerMinute, time);
    hidesProcesses_ = observation.hidesProcesses;
    if (observation.machineCPU) {
        machine_.update(*observation.machineCPU, time);
    }

    const auto capacity = static_cast<std::size_t>(capacity_);
    for (const auto& process : observation.processes) {
        const auto watts = finitePower(process.watts);
        auto found = entries_.find(process.key);
        if (found != entries_.end()) {
            Entry& entry = found->second;
            entry.cpu.update(process.cpu, time);
            if (watts) {
                if (!entry.watts) {
                    entry.watts.emplace(halfLife);
                }
                entry.watts->update(*watts, time);
            }
            entry.name = process.name;
            entry.footprint = process.footprint;
            entry.lastSeen = time;
            markBusy(entry.busySince, entry.cpu.mean(), time);
            continue;
        }
        const bool takeOn = process.cpu >= takeOnCPU || (watts && *watts >= takeOnWatts) ||
                            entries_.size() < capacity;
        if (!takeOn) {
            continue;
        }
        Entry entry;
        entry.name = process.name;
        entry.footprint = process.footprint;
        entry.cpu.update(process.cpu, time);
        if (watts) {
            entry.watts.emplace(halfLife);
            entry.watts->update(*watts, time);
        }
        if (std::isfinite(process.cpu) && process.cpu >= busyFrom) {
            entry.busySince = time;
        }
        entry.lastSeen = time;
        entries_.emplace(process.key, std::move(entry));
    }

    // A process the reading did not list has ended or cannot be read any
    // more; it starts afresh if it comes back.
    std::erase_if(entries_, [time](const auto& item) { return item.second.lastSeen != time; });

    if (entries_.size() > capacity) {
        std::vector<std::pair<double, ProcessKey>> ranked;
        ranked.reserve(entries_.size());
        for (const auto& item : entries_) {
            ranked.emplace_back(item.second.cpu.mean(), item.first);
        }
        const auto keep = ranked.begin() + static_cast<std::ptrdiff_t>(capacity);
        std::nth_element(ranked.begin(), keep, ranked.end(), [](const auto& a, const auto& b) {
            return ranksBefore(a.first, a.second, b.first, b.second);
        });
        for (auto dropped = keep; dropped != ranked.end(); ++dropped) {
            entries_.erase(dropped->second);
        }
    }

    largest_.clear();
    for (const auto& process : observation.processes) {
        const double footprint = process.footprint;
        // A footprint that is not a number cannot be ranked.
        if (!std::isfinite(footprint)) {
            continue;
        }
        if (largest_.size() == largestCount && footprint <= largest_.back().footprint) {
            continue;
        }
        const auto found = entries_.find(process.key);
        Culprit made = found != entries_.end() ? culprit(found->first, found->second)
                                               : Culprit{process.key, process.name,
                                                         process.cpu, finitePower(process.watts),
                                                         footprint,   std::nullopt};
        // Before the first smaller one, so that equal footprints keep the
        // reading's order.
        const auto position =
            std::find_if(largest_.begin(), largest_.end(),
                         [footprint](const Culprit& held) { return held.footprint < footprint; });
        largest_.insert(position, std::move(made));
        if (largest_.size() > largestCount) {
            largest_.pop_back();
        }
    }
}

std::vector<Culprit> CulpritTracker::topWatts(int count) const {
    auto culprits = top(count, [](const Entry& entry) {
        return entry.watts && !entry.watts->isEmpty() ? entry.watts->mean() : -1.0;
    });
    std::erase_if(culprits, [](const Culprit& culprit) { return !culprit.watts; });
    return culprits;
}

}  // namespace quillmere
