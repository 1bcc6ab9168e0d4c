/*
 * Runs machine readings through the anomaly, alert, leak, pressure and throttle detectors and
 * keeps the active findings in step with what they report. A reading enters through ingest, which
 * stores it in latest_ and passes it to the step for its type, and that step asks its detector for
 * a transition. A transition goes to begin or end, which update active_ and append to the list the
 * caller gets back. While a condition merely continues, its finding may be rewritten in place, and
 * no change is reported for that. Throttling is judged from latest_ rather than from one reading,
 * so storing must come before judging.
 */
#include "Insights/InsightsEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "Core/LogSubsystem.h"
#include "Insights/FindingKind.h"

namespace quillmere {

namespace {

constexpr double pressureGrace = 10;
constexpr int culpritCapacity = 64;

// A scalar reading that cannot be a measurement (not finite, or below 0 for
// loads, speeds, charges and power totals) is dropped at the door, so neither
// a detector nor the explanation texts ever see it; see the class comment.
bool isMeasurement(double value) {
    // The finite test rejects NaN and both infinities. Zero passes, so an idle load or a stopped
    // fan is still judged, while -0.5 is dropped.
    return std::isfinite(value) && value >= 0;
}

}  // namespace

// One estimator serves both leak configurations, so it is sized for the larger capacity. It is
// declared before systemLeak_ in the class and therefore exists when systemLeak_ receives it;
// swapping those members would hand over an empty pointer. Starting latestTime_ at minus infinity
// lets the first real time win the maximum.
InsightsEngine::InsightsEngine(const Configuration& configuration, std::vector<AlertRule> rules)
    : configuration_(configuration),
      rules_(std::move(rules)),
      cpuDetector_(configuration.cpu),
      powerDetector_(configuration.power),
      fanDetector_(configuration.fans),
      throttle_(configuration.throttle),
      estimator_(std::make_shared<TheilSenEstimator>(
          std::max(configuration.processLeak.capacity, configuration.systemLeak.capacity))),
      systemLeak_(configuration.systemLeak, estimator_),
      pressure_(configuration.pressureSustain, configuration.pressureSustain, pressureGrace,
                InsightGap::maximum, InsightGap::endAfter),
      culprits_(culpritCapacity),
      latestTime_(-std::numeric_limits<double>::infinity()),
      signpost_(LogSubsystem::insights, "engine") {
    // A later rule of a kind replaces an earlier one.
    for (const AlertRule& rule : rules_) {
        // Only the evaluators are reduced to one per kind; rules_ keeps the list as given, repeats
        // included.
        alerts_.insert_or_assign(rule.kind, AlertEvaluator(rule));
    }
}

// The visitor picks its branch at compile time by reading type, and the steps append to `changes`
// by reference. A `return` inside the visitor leaves just the visitor, so a dropped reading still
// reaches the final return, with an empty list.
std::vector<FindingChange> InsightsEngine::ingest(const SystemUpdate& update, double time) {
    // A late reading cannot move latestTime_ back, yet the step below still works with the `time`
    // it was given. A reading that is dropped later on has already advanced latestTime_ here.
    latestTime_ = std::max(latestTime_, time);
    Changes changes;
    signpost_.interval("ingest", [&] {
        std::visit(
            [&](const auto& reading) {
                using Reading = std::decay_t<decltype(reading)>;
                if constexpr (std::is_same_v<Reading, SystemUpdate::CPU>) {
                    if (!isMeasurement(reading.load)) {
                        return;
                    }
                    latest_.cpuLoad = TimedReading<double>{reading.load, time};
                    // One load feeds two independent judgements, so a single reading can produce
                    // an anomaly change followed by an alert change.
                    anomalyStep(cpuDetector_, reading.load, time, FindingKind::cpuAnomaly, changes);
                    alertStep(AlertRule::Kind::cpuAbove, reading.load, true, time, changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Memory>) {
                    latest_.memory = TimedReading<MemoryObservation>{reading.observation, time};
                    memoryStep(reading.observation, time, changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Thermal>) {
                    // throttleStep takes no reading as an argument and looks in latest_, so this
                    // store has to precede the call or the step would judge the previous value.
                    latest_.thermalLimited = TimedReading<bool>{reading.limited, time};
                    throttleStep(time, changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Clusters>) {
                    latest_.clusters = TimedReading<ClusterObservation>{reading.observation, time};
                    throttleStep(time, changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::GPU>) {
                    // A GPU reading is just stored. It takes part in throttling at the next
                    // thermal or cluster reading, provided it is still current then.
                    latest_.gpuThermalLimited =
                        TimedReading<std::optional<double>>{reading.thermalLimited, time};
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Power>) {
                    latest_.power = TimedReading<PowerObservation>{reading.observation, time};
                    const std::optional<double> total = reading.observation.total();
                    if (total && isMeasurement(*total)) {
                        anomalyStep(powerDetector_, *total, time, FindingKind::powerAnomaly,
                                    changes);
                    }
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Fans>) {
                    if (!reading.maximumRPM || !isMeasurement(*reading.maximumRPM)) {
                        return;
                    }
                    latest_.fanRPM = TimedReading<double>{*reading.maximumRPM, time};
                    anomalyStep(fanDetector_, *reading.maximumRPM, time, FindingKind::fanSpinUp,
                                changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::Battery>) {
                    if (!isMeasurement(reading.charge)) {
                        return;
                    }
                    latest_.battery = BatteryReading{reading.charge, reading.discharging, time};
                    // The discharging flag is passed as eligibility, which the other alert kinds
                    // pass as plain true.
                    alertStep(AlertRule::Kind::batteryBelow, reading.charge, reading.discharging,
                              time, changes);
                } else if constexpr (std::is_same_v<Reading, SystemUpdate::LowPowerMode>) {
                    latest_.lowPowerMode = reading.on;
                }
            },
            update.value);
    });
    return changes;
}

// Handles the three answers a detector can give: no transition, an end or a beginning. The
// finding's identity is the kind alone, so each of the three detectors has at most one active
// finding.
void InsightsEngine::anomalyStep(AnomalyDetector& detector, double value, double time,
                                 FindingKind kind, Changes& changes) {
    const FindingID id{kind, std::nullopt};
    const std::optional<AnomalyDetector::Transition> transition = detector.update(value, time);
    if (!transition) {
        // The anomaly is still on, so the finding takes over the detector's latest evidence. Its
        // severity and start stay as they were when it began.
        if (detector.current()) {
            if (Finding* finding = activeFinding(id)) {
                finding->evidence = FindingEvidence::anomaly(*detector.current());
            }
        }
        return;
    }
    if (transition->kind == AnomalyDetector::Transition::Kind::ended) {
        // The end carries the detector's own time for it, which is passed on in place of `time`.
        end(id, transition->at, changes);
        return;
    }
    StatusLevel severity = StatusLevel::elevated;
    // Severity is fixed by the reading that completes the transition. A CPU load of exactly 0.85
    // gives high and 0.84 gives elevated; power and fan anomalies stay elevated whatever their
    // value.
    if (kind == FindingKind::cpuAnomaly && value >= 0.85) {
        severity = StatusLevel::high;
    }
    begin(Finding{id, severity, transition->evidence.since, std::nullopt,
                  FindingEvidence::anomaly(transition->evidence)},
          true, changes);
}

// Feeds one value to the evaluator of its rule kind and mirrors the result in the alert finding of
// that kind. Without a rule for the kind nothing is evaluated.
void InsightsEngine::alertStep(AlertRule::Kind kind, double value, bool eligible, double time,
                               Changes& changes) {
    const auto evaluator = alerts_.find(kind);
    if (evaluator == alerts_.end()) {
        return;
    }
    const FindingID id{alertFindingKind(kind), std::nullopt};
    const std::optional<SustainedCondition::Transition> transition =
        evaluator->second.update(value, eligible, time);
    // This reference points into alerts_. It stays valid to the end of the method because neither
    // begin nor end touches that map.
    const AlertRule& rule = evaluator->second.rule();
    if (!transition) {
        Finding* finding = activeFinding(id);
        if (finding == nullptr) {
            return;
        }
        const auto* alert = finding->evidence.as<FindingEvidence::Alert>();
        if (alert == nullptr) {
            return;
        }
        // An alert finding keeps the worst reading seen while it lasts.
        const bool moreExtreme =
            kind == AlertRule::Kind::batteryBelow ? value < alert->value : value > alert->value;
        // For a battery rule, readings of 0.15, 0.12 and 0.14 leave 0.12 in the finding: 0.12 is
        // below 0.15 and replaces it, 0.14 is not below 0.12. The other kinds keep the maximum in
        // the same way. An equal reading changes nothing.
        if (moreExtreme) {
            finding->evidence = FindingEvidence::alert(rule, value);
        }
        return;
    }
    if (transition->kind == SustainedCondition::Transition::Kind::ended) {
        end(id, transition->time, changes);
        return;
    }
    begin(Finding{id, rule.severity(), transition->time, std::nullopt,
                  FindingEvidence::alert(rule, value)},
          true, changes);
}

// Makes three separate judgements from one observation: growth of used memory, sustained pressure
// and the pressure alert. They run in this order, which is also the order of their changes in the
// result.
void InsightsEngine::memoryStep(const MemoryObservation& memory, double time, Changes& changes) {
    const FindingID growth{FindingKind::systemMemoryGrowth, std::nullopt};
    if (const auto transition = systemLeak_.update(memory.used, time)) {
        if (transition->kind == LeakTrendDetector::Transition::Kind::began) {
            // The start is the evidence's `since`, which need not be the time of this reading,
            // whereas the end below is dated with the reading itself. Growth sets no detail
            // deadline, unlike the other machine-wide findings.
            begin(Finding{growth, StatusLevel::elevated, transition->evidence.since, std::nullopt,
                          FindingEvidence::leak(transition->evidence, std::nullopt)},
                  false, changes);
        } else {
            end(growth, time, changes);
        }
    } else if (systemLeak_.current()) {
        if (Finding* finding = activeFinding(growth)) {
            finding->evidence = FindingEvidence::leak(*systemLeak_.current(), std::nullopt);
        }
    }

    const FindingID pressure{FindingKind::memoryPressure, std::nullopt};
    const auto severityOf = [](MemoryPressureLevel level) {
        return level == MemoryPressureLevel::critical ? StatusLevel::high : StatusLevel::elevated;
    };
    // The condition sees just normal or not normal. A move between two levels that are both not
    // normal is therefore no transition, and the open finding is adjusted below instead of being
    // ended and begun again.
    if (const auto transition =
            pressure_.update(memory.pressure != MemoryPressureLevel::normal, time)) {
        if (transition->kind == SustainedCondition::Transition::Kind::began) {
            begin(Finding{pressure, severityOf(memory.pressure), transition->time, std::nullopt,
                          FindingEvidence::pressure(memory.pressure)},
                  true, changes);
        } else {
            end(pressure, transition->time, changes);
        }
    } else if (memory.pressure != MemoryPressureLevel::normal) {
        // Here severity follows the level both ways, so a finding can rise to high and fall back
        // to elevated. If pressure returns to normal while the condition has not ended yet, this
        // branch is skipped and the finding keeps its last level that was not normal.
        if (Finding* finding = activeFinding(pressure)) {
            finding->severity = severityOf(memory.pressure);
            finding->evidence = FindingEvidence::pressure(memory.pressure);
        }
    }

    // The level's raw number serves as the value, so the comparison for the most extreme reading
    // works on pressure levels as it does on loads.
    alertStep(AlertRule::Kind::memoryPressure, static_cast<double>(rawValue(memory.pressure)), true,
              time, changes);
}

// The limit itself still counts: with the default of 30 seconds, a reading 30 seconds old is used
// and one 31 seconds old is not.
bool InsightsEngine::isCurrent(double readingTime, double time) const {
    // A reading dated after `time` counts too.
    return time - readingTime <= configuration_.staleAfter;
}

// Builds one observation from readings that arrived at different times. A cluster or GPU reading
// that is absent or too old leaves its fields as the observation initialised them.
void InsightsEngine::throttleStep(double time, Changes& changes) {
    ThrottleAnalyzer::Observation observation;
    observation.time = time;
    if (latest_.clusters && isCurrent(latest_.clusters->time, time)) {
        observation.performanceFrequencyRatio = latest_.clusters->value.performanceFrequencyRatio();
        observation.performanceActive = latest_.clusters->value.performanceActive;
    }
    // An absent or stale thermal reading becomes false, the same as a fresh reading that reports
    // no limit.
    observation.thermalLimited = latest_.thermalLimited &&
                                 isCurrent(latest_.thermalLimited->time, time) &&
                                 latest_.thermalLimited->value;
    if (latest_.gpuThermalLimited && isCurrent(latest_.gpuThermalLimited->time, time)) {
        observation.gpuThermalLimited = latest_.gpuThermalLimited->value;
    }
    // The mode is stored without a time, so it has no age limit and holds until the next update of
    // it or a reset.
    observation.lowPowerMode = latest_.lowPowerMode;

    const FindingID id{FindingKind::throttling, std::nullopt};
    if (const auto transition = throttle_.update(observation)) {
        if (transition->kind == ThrottleAnalyzer::Transition::Kind::began) {
            begin(Finding{id, StatusLevel::high, transition->evidence.since, std::nullopt,
                          FindingEvidence::throttling(transition->evidence)},
                  true, changes);
        } else {
            end(id, transition->at, changes);
        }
    } else if (throttle_.evidence()) {
        if (Finding* finding = activeFinding(id)) {
            finding->evidence = FindingEvidence::throttling(*throttle_.evidence());
        }
    }
}

// Makes a finding active and reports it. The identity is copied first because the finding is moved
// away in the last step. The active set gets its own copy, so later updates of the evidence do not
// reach the change already handed out.
void InsightsEngine::begin(Finding finding, bool setsDetailDeadline, Changes& changes) {
    const FindingID id = finding.id;
    if (setsDetailDeadline) {
        // The window runs from the newest time seen, not from the finding's start, which may lie
        // well back. With a start of 100, a latest time of 130 and a window of 120, detail is
        // wanted until 250.
        processDetailUntil_.insert_or_assign(id, latestTime_ + configuration_.processDetailWindow);
    }
    active_.insert_or_assign(id, finding);
    changes.push_back(FindingChange::began(std::move(finding)));
}

// Does nothing when the finding is not active, so callers may end an identity without checking
// first. `id` is used again after the entry is erased, so it must not refer to the key inside
// active_.
void InsightsEngine::end(const FindingID& id, double time, Changes& changes) {
    const auto found = active_.find(id);
    if (found == active_.end()) {
        return;
    }
    // The finding is moved out before its entry is erased, since erasing destroys what the entry
    // holds.
    Finding finding = std::move(found->second);
    active_.erase(found);
    processDetailUntil_.erase(id);
    finding.end = time;
    changes.push_back(FindingChange::ended(std::move(finding)));
}

// The pointer leads into active_ and allows changes in place. It stays valid while other entries
// come and go, but not once this finding is ended or the engine is reset.
Finding* InsightsEngine::activeFinding(const FindingID& id) {
    const auto found = active_.find(id);
    return found == active_.end() ? nullptr : &found->second;
}

std::vector<FindingChange> InsightsEngine::updateRules(const std::vector<AlertRule>& rules,
                                                       double time) {
    latestTime_ = std::max(latestTime_, time);
    Changes changes;
    for (const AlertRule& rule : rules) {
        const auto evaluator = alerts_.find(rule.kind);
        // An unchanged rule keeps its evaluator, and with it a run in progress and an active
        // finding. Submitting the same list again therefore has no effect on either.
        if (evaluator != alerts_.end() && evaluator->second.rule() == rule) {
            continue;
        }
        // A fresh evaluator: whatever run was building is dropped.
        alerts_.insert_or_assign(rule.kind, AlertEvaluator(rule));
        // This closes the finding that was judged by the replaced rule. If none was active,
        // nothing is reported.
        end(FindingID{alertFindingKind(rule.kind), std::nullopt}, time, changes);
    }
    rules_ = rules;
    return changes;
}

std::vector<FindingChange> InsightsEngine::reset(double time) {
    Changes changes;
    changes.reserve(active_.size());
    // findings() returns sorted copies, so the endings are reported in that order and each copy
    // can be moved into its change.
    for (Finding& finding : findings()) {
        finding.end = time;
        changes.push_back(FindingChange::ended(std::move(finding)));
    }
    // The configuration and the rules are carried over; the assignment below replaces everything
    // else. Stored readings, detector histories and detail deadlines are gone afterwards, and
    // latestTime_ is back at minus infinity.
    Configuration configuration = configuration_;
    std::vector<AlertRule> rules = std::move(rules_);
    *this = InsightsEngine(configuration, std::move(rules));
    return changes;
}

std::vector<Finding> InsightsEngine::findings() const {
    std::vector<Finding> list;
    list.reserve(active_.size());
    for (const auto& item : active_) {
        list.push_back(item.second);
    }
    // The order is total, so equal states always list alike: a process leak
    // is the only kind that can repeat, and its process tells it apart.
    const auto sortKey = [](const Finding& finding) {
        // A finding without a process gets a default key as a filler. The has_value entry comes
        // before the pid in the tuple, so the filler is never compared with a real process.
        const ProcessKey process = finding.id.process.value_or(ProcessKey{});
        // Severity is negated to put the highest first while the other entries ascend. Two high
        // findings that started at 40 and 90 come in that order, both ahead of an elevated one
        // that started at 10.
        return std::make_tuple(-rawValue(finding.severity), finding.start,
                               static_cast<int>(finding.id.kind), finding.id.process.has_value(),
                               process.pid, process.start);
    };
    std::sort(list.begin(), list.end(),
              [&](const Finding& a, const Finding& b) { return sortKey(a) < sortKey(b); });
    return list;
}

}  // namespace quillmere
