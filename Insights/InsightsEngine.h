#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Core/Signpost.h"
#include "Insights/AlertEvaluator.h"
#include "Insights/AlertRule.h"
#include "Insights/AnomalyDetector.h"
#include "Insights/CulpritTracker.h"
#include "Insights/Explanation.h"
#include "Insights/ExplanationContext.h"
#include "Insights/Finding.h"
#include "Insights/FindingChange.h"
#include "Insights/LeakTrendDetector.h"
#include "Insights/ProcessesObservation.h"
#include "Insights/SustainedCondition.h"
#include "Insights/SystemUpdate.h"
#include "Insights/TheilSenEstimator.h"
#include "Insights/ThrottleAnalyzer.h"

namespace quillmere {

// Turns observations into findings that begin, change and end. A value that
// its one owner changes in place on one thread: it reads no clock, setting or
// storage, starts no task and holds no lock. Every call takes its time (one
// monotonic clock, in seconds) and answers with the findings that began or
// ended in that step, already applied to the active set.
//
// Adaptations to readings that cannot be right, where the rules alone would
// feed them on:
// - A CPU load, fan speed or battery charge that is not finite or below 0 is
//   dropped as if the update never came: nothing is stored or judged.
// - A power total that is not finite or below 0 is no measurement either (a
//   negative wattage would teach the detector a baseline no machine has): the
//   observation is stored, but, as for an absent total, no anomaly step runs.
// - A process footprint that is not a number ranks below every other for the
//   tracked places.
class InsightsEngine {
public:
    struct Configuration {
        AnomalyDetector::Configuration cpu = AnomalyDetector::Configuration::cpu();
        AnomalyDetector::Configuration power = AnomalyDetector::Configuration::power();
        AnomalyDetector::Configuration fans = AnomalyDetector::Configuration::fans();
        ThrottleAnalyzer::Configuration throttle = ThrottleAnalyzer::Configuration::standard();
        LeakTrendDetector::Configuration processLeak = LeakTrendDetector::Configuration::process();
        LeakTrendDetector::Configuration systemLeak = LeakTrendDetector::Configuration::system();
        // How many of the largest processes get a leak detector; 0 or more.
        int trackedFootprints = 10;
        // How long memory pressure must last, and be gone, before its finding
        // begins or ends.
        double pressureSustain = 30;
        // The age beyond which a stored reading is no longer current; 0 or more.
        double staleAfter = 30;
        // How long after a finding begins the engine wants detailed process data.
        double processDetailWindow = 120;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    // A stored reading and the time it was ingested with.
    template <class Value>
    struct TimedReading {
        Value value;
        double time;

        friend bool operator==(const TimedReading&, const TimedReading&) = default;
    };

    struct BatteryReading {
        double charge;
        bool discharging;
        double time;

        friend bool operator==(const BatteryReading&, const BatteryReading&) = default;
    };

    // The newest reading of each kind; absent until the first one arrives.
    struct Latest {
        std::optional<TimedReading<double>> cpuLoad;
        std::optional<TimedReading<MemoryObservation>> memory;
        std::optional<TimedReading<bool>> thermalLimited;
        std::optional<TimedReading<ClusterObservation>> clusters;
        // The inner value may be absent while the reading is present.
        std::optional<TimedReading<std::optional<double>>> gpuThermalLimited;
        std::optional<TimedReading<PowerObservation>> power;
        std::optional<TimedReading<double>> fanRPM;
        std::optional<BatteryReading> battery;
        bool lowPowerMode = false;

        friend bool operator==(const Latest&, const Latest&) = default;
    };

    // How often the engine wants the process list: rarely while nothing is
    // going on, often while a finding is about to begin or has just begun.
    enum class ProcessCadence { baseline, detail };

    InsightsEngine(const Configuration& configuration, std::vector<AlertRule> rules);

    // One machine-wide observation; the changes in the order they happened.
    std::vector<FindingChange> ingest(const SystemUpdate& update, double time);
    // One reading of the process list: culprits and per-process leaks.
    std::vector<FindingChange> ingestProcesses(const ProcessesObservation& observation);
    // The complete new list of rules; ends the alert findings of every rule
    // that changed.
    std::vector<FindingChange> updateRules(const std::vector<AlertRule>& rules, double time);
    // Ends every active finding at `time` and starts over.
    std::vector<FindingChange> reset(double time);

    // The active findings: most severe first, then earliest start, then kind,
    // pid and process start, so equal states always list alike.
    std::vector<Finding> findings() const;
    ThrottleAnalyzer::State throttleState() const { return throttle_.state(); }
    ProcessCadence processCadence() const;
    // What the explanation texts may use at `now`.
    ExplanationContext explanationContext(double now) const;
    Explanation explanation(const Finding& finding, double now) const;

    const Configuration& configuration() const { return configuration_; }
    const std::vector<AlertRule>& rules() const { return rules_; }
    const std::unordered_map<FindingID, Finding>& active() const { return active_; }
    const Latest& latest() const { return latest_; }
    // The largest time seen by any ingest or rule update.
    double latestTime() const { return latestTime_; }

private:
    using Changes = std::vector<FindingChange>;

    void anomalyStep(AnomalyDetector& detector, double value, double time, FindingKind kind,
                     Changes& changes);
    void alertStep(AlertRule::Kind kind, double value, bool eligible, double time,
                   Changes& changes);
    void memoryStep(const MemoryObservation& memory, double time, Changes& changes);
    void throttleStep(double time, Changes& changes);
    void trackProcessLeaks(const ProcessesObservation& observation, Changes& changes);

    void begin(Finding finding, bool setsDetailDeadline, Changes& changes);
    void end(const FindingID& id, double time, Changes& changes);
    Finding* activeFinding(const FindingID& id);
    // Whether a stored reading taken at `readingTime` still counts at `time`.
    bool isCurrent(double readingTime, double time) const;

    Configuration configuration_;
    std::vector<AlertRule> rules_;
    std::unordered_map<FindingID, Finding> active_;
    Latest latest_;
    AnomalyDetector cpuDetector_;
    AnomalyDetector powerDetector_;
    AnomalyDetector fanDetector_;
    ThrottleAnalyzer throttle_;
    // Shared working space of every leak detector below; it keeps no result
    // between calls, so copies of the engine may share it.
    std::shared_ptr<TheilSenEstimator> estimator_;
    LeakTrendDetector systemLeak_;
    std::unordered_map<ProcessKey, LeakTrendDetector> processLeaks_;
    SustainedCondition pressure_;
    std::unordered_map<AlertRule::Kind, AlertEvaluator> alerts_;
    CulpritTracker culprits_;
    std::unordered_map<FindingID, double> processDetailUntil_;
    double latestTime_;
    Signpost signpost_;
    // Reused by each process reading to rank footprints without allocating.
    std::vector<std::size_t> footprintOrder_;
};

}  // namespace quillmere
