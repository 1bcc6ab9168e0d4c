/*
 * Turns process lists into leak findings and culprit data, and answers what the engine wants next
 * and what an explanation may draw on. Each list goes to culprits_ and then to the leak step,
 * which keeps detectors for the largest processes and reports through begin and end. The cadence
 * is derived from pending conditions and from the deadlines that begin sets. The explanation
 * context combines culprits_ with latest_, leaving out what is too old at the requested time.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Insights/Explainer.h"
#include "Insights/InsightsEngine.h"

namespace quillmere {

namespace {

// Culprit data older than this no longer explains anything, however often
// the other readings arrive.
constexpr double culpritFreshness = 180;
constexpr int culpritListLength = 3;

// Footprints rank largest first; one that is not a number ranks last rather
// than breaking the ordering.
double footprintRank(double footprint) {
    // NaN answers false to every greater-than test, which would break the strict ordering the sort
    // requires. Mapped to minus infinity, two such footprints compare equal and fall back to their
    // list order.
    return std::isnan(footprint) ? -std::numeric_limits<double>::infinity() : footprint;
}

// Whether something dated `time` is at most `limit` old at `now`; one dated
// after `now` does not count.
bool isFresh(double time, double now, double limit) {
    // Both ends are included. With a limit of 180 and `now` at 1000, times from 820 to 1000 pass,
    // while 819 and 1001 do not.
    return now - time >= 0 && now - time <= limit;
}

bool contains(const std::vector<ProcessObservation>& processes, const ProcessKey& key) {
    return std::any_of(processes.begin(), processes.end(),
                       [&](const ProcessObservation& process) { return process.key == key; });
}

}  // namespace

std::vector<FindingChange> InsightsEngine::ingestProcesses(
    const ProcessesObservation& observation) {
    latestTime_ = std::max(latestTime_, observation.time);
    Changes changes;
    signpost_.interval("ingest processes", [&] {
        culprits_.ingest(observation);
        trackProcessLeaks(observation, changes);
    });
    return changes;
}

// Works in three passes: rank the footprints, drop detectors that are no longer wanted, then
// update the rest. Endings caused by dropping therefore come before the changes from this
// reading's footprints.
void InsightsEngine::trackProcessLeaks(const ProcessesObservation& observation, Changes& changes) {
    const std::vector<ProcessObservation>& processes = observation.processes;
    const double time = observation.time;

    // The tracked set: the largest footprints, equal ones in the list's order.
    footprintOrder_.resize(processes.size());
    // The vector holds indices into `processes`. It is refilled on each call because the previous
    // one left it reordered and cut short.
    std::iota(footprintOrder_.begin(), footprintOrder_.end(), std::size_t{0});
    // A negative setting is raised to 0 before the cast, which would otherwise turn it into a huge
    // count. The minimum keeps the sort's middle position inside the list: 4 processes with a
    // setting of 10 give 4.
    const auto trackedCount = std::min(
        processes.size(), static_cast<std::size_t>(std::max(configuration_.trackedFootprints, 0)));
    const auto byFootprint = [&](std::size_t a, std::size_t b) {
        const double left = footprintRank(processes[a].footprint);
        const double right = footprintRank(processes[b].footprint);
        // The index breaks ties, so the choice does not depend on how the sort treats equal
        // elements. Footprints 5, 9, 9 with two places select indices 1 and 2, in that order.
        return left != right ? left > right : a < b;
    };
    std::partial_sort(footprintOrder_.begin(),
                      footprintOrder_.begin() + static_cast<std::ptrdiff_t>(trackedCount),
                      footprintOrder_.end(), byFootprint);
    // Just the leading part is sorted; the rest is in no particular order and is cut off.
    // isTracked searches what remains, so it must not be called before this.
    footprintOrder_.resize(trackedCount);
    const auto isTracked = [&](const ProcessKey& key) {
        return std::any_of(footprintOrder_.begin(), footprintOrder_.end(),
                           [&](std::size_t index) { return processes[index].key == key; });
    };
    const auto leakID = [](const ProcessKey& key) {
        return FindingID{FindingKind::processMemoryLeak, key};
    };

    // Pruning: a detector stays while its process is tracked, or while it is
    // still listed with an active leak finding. Dropped detectors are handled
    // in pid order so that their ended findings always come in one order.
    std::vector<ProcessKey> dropped;
    // Keys are collected first and erased afterwards, because erasing the current entry would
    // invalidate the iterator of this loop.
    for (const auto& [key, detector] : processLeaks_) {
        const bool keep =
            isTracked(key) || (active_.contains(leakID(key)) && contains(processes, key));
        if (!keep) {
            dropped.push_back(key);
        }
    }
    std::sort(dropped.begin(), dropped.end());
    for (const ProcessKey& key : dropped) {
        processLeaks_.erase(key);
        end(leakID(key), time, changes);
    }

    // Tracking, in the list's order.
    for (std::size_t index = 0; index < processes.size(); ++index) {
        const ProcessObservation& process = processes[index];
        auto detector = processLeaks_.find(process.key);
        // A detector found here passed the pruning, so it is updated even when its process is kept
        // just for its active leak. A new detector is created for tracked processes alone.
        if (detector == processLeaks_.end()) {
            if (!isTracked(process.key)) {
                continue;
            }
            detector =
                processLeaks_
                    .emplace(process.key, LeakTrendDetector(configuration_.processLeak, estimator_))
                    .first;
        }
        const FindingID id = leakID(process.key);
        const auto transition = detector->second.update(process.footprint, time);
        if (!transition) {
            if (detector->second.current()) {
                if (Finding* finding = activeFinding(id)) {
                    // The name is taken from this reading along with the evidence, so a process
                    // that changes its name shows the new one.
                    finding->evidence =
                        FindingEvidence::leak(*detector->second.current(), process.name);
                }
            }
            continue;
        }
        if (transition->kind == LeakTrendDetector::Transition::Kind::began) {
            begin(Finding{id, StatusLevel::elevated, transition->evidence.since, std::nullopt,
                          FindingEvidence::leak(transition->evidence, process.name)},
                  false, changes);
        } else {
            // The detector itself stays. If its process is outside the tracked set, the next
            // reading drops it, as no active leak holds it any longer.
            end(id, time, changes);
        }
    }
}

// Any one pending condition or open detail window is enough for the detailed cadence. Leak
// detectors are not consulted.
InsightsEngine::ProcessCadence InsightsEngine::processCadence() const {
    const bool detectorPending =
        cpuDetector_.isPending() || powerDetector_.isPending() || fanDetector_.isPending();
    const bool alertPending = std::any_of(alerts_.begin(), alerts_.end(), [](const auto& item) {
        return item.second.condition().isPending();
    });
    // Deadlines are compared with the newest time seen, not with a clock, so a window closes when
    // a later reading or rule update arrives. A deadline of 220 counts at 219 and no longer at
    // 220.
    const bool withinDetailWindow =
        std::any_of(processDetailUntil_.begin(), processDetailUntil_.end(),
                    [&](const auto& item) { return item.second > latestTime_; });
    if (detectorPending || throttle_.isPending() || alertPending || withinDetailWindow) {
        return ProcessCadence::detail;
    }
    return ProcessCadence::baseline;
}

// Collects what is fresh enough at `now`. Fields whose source is absent or too old keep the values
// a new context starts with.
ExplanationContext InsightsEngine::explanationContext(double now) const {
    ExplanationContext context;
    context.now = now;

    const std::optional<double> culpritTime = culprits_.lastTime();
    // All culprit fields depend on this single time, so they are filled together or not at all.
    if (culpritTime && isFresh(*culpritTime, now, culpritFreshness)) {
        context.topCPU = culprits_.top(
            culpritListLength, [](const CulpritTracker::Entry& entry) { return entry.cpu.mean(); });
        context.topWatts = culprits_.topWatts(culpritListLength);
        const auto& largest = culprits_.largest();
        // The minimum keeps the end of the copied range inside the list: two entries give two, ten
        // give three.
        context.topFootprint.assign(
            largest.begin(),
            largest.begin() + std::min<std::ptrdiff_t>(
                                  culpritListLength, static_cast<std::ptrdiff_t>(largest.size())));
        context.unreadableCPU = culprits_.unreadable().mean();
        context.unreadableBusySince = culprits_.unreadableBusySince();
        context.endedPerMinute = culprits_.ended().mean();
        context.hidesProcesses = culprits_.hidesProcesses();
        // With no samples there is no mean to report, so the field is left alone.
        if (!culprits_.machine().isEmpty()) {
            context.machineCPU = culprits_.machine().mean();
        }
    }

    // Unlike the throttle step, a reading dated after `now` does not count.
    const auto counts = [&](double readingTime) {
        return isFresh(readingTime, now, configuration_.staleAfter);
    };
    // Each reading is judged by its own time, so the context can hold a memory observation while
    // the CPU load is missing.
    if (latest_.cpuLoad && counts(latest_.cpuLoad->time)) {
        context.cpuLoad = latest_.cpuLoad->value;
    }
    if (latest_.memory && counts(latest_.memory->time)) {
        context.memory = latest_.memory->value;
    }
    if (latest_.power && counts(latest_.power->time)) {
        context.power = latest_.power->value;
    }
    if (latest_.fanRPM && counts(latest_.fanRPM->time)) {
        context.fanRPM = latest_.fanRPM->value;
    }
    if (latest_.clusters && counts(latest_.clusters->time)) {
        context.clusters = latest_.clusters->value;
    }
    // These two are current state rather than dated readings and are copied without an age check.
    context.throttleState = throttle_.state();
    context.lowPowerMode = latest_.lowPowerMode;
    return context;
}

// The context describes `now`, not the time the finding began, so the same finding can be
// explained differently later.
Explanation InsightsEngine::explanation(const Finding& finding, double now) const {
    return Explainer::explain(finding, explanationContext(now));
}

}  // namespace quillmere
