#pragma once

#include <optional>

#include "Insights/EWMAStatistics.h"
#include "Insights/InsightGap.h"
#include "Insights/PendingRun.h"

namespace quillmere {

// Flags a value that stays unusually far from its own recent past: a
// decaying baseline, a z-score against it, a sustain time before a finding
// begins and a clear time before it ends. The baseline is frozen while a
// value is anomalous, so an anomaly does not teach the detector that it is
// normal, until the finding has lasted `adaptAfter` seconds.
class AnomalyDetector {
public:
    enum class Direction { above = 0, below = 1, both = 2 };

    struct Configuration {
        double halfLife = 600;
        double warmUp = 300;
        double enterScore = 3.5;
        double exitScore = 2;
        double sustain = 60;
        double clear = 30;
        double grace = 10;
        double minimumDeviation = 0;
        double minimumStandardDeviation = 0;
        double adaptAfter = 1800;
        double maximumGap = InsightGap::maximum;
        double endAfterGap = InsightGap::endAfter;
        Direction direction = Direction::above;

        // Machine CPU load (a fraction), power (watts), fastest fan (rpm).
        static constexpr Configuration cpu() {
            return {600,
                    300,
                    3.5,
                    2,
                    60,
                    30,
                    10,
                    0.15,
                    0.02,
                    1800,
                    InsightGap::maximum,
                    InsightGap::endAfter,
                    Direction::above};
        }
        static constexpr Configuration power() {
            return {900,
                    300,
                    3.5,
                    2,
                    60,
                    30,
                    10,
                    5,
                    0.5,
                    1800,
                    InsightGap::maximum,
                    InsightGap::endAfter,
                    Direction::above};
        }
        static constexpr Configuration fans() {
            return {1800,
                    300,
                    3.5,
                    2,
                    30,
                    30,
                    10,
                    1500,
                    100,
                    1800,
                    InsightGap::maximum,
                    InsightGap::endAfter,
                    Direction::above};
        }

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    struct Evidence {
        double value = 0;     // the value judged
        double baseline = 0;  // the baseline mean it was judged against
        double score = 0;     // its directional score
        double since = 0;     // the first anomalous value of the run

        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    struct Transition {
        enum class Kind { began, ended };
        Kind kind;
        Evidence evidence;
        double at = 0;  // when an ended finding counts as over; 0 for began

        static Transition began(const Evidence& evidence) { return {Kind::began, evidence, 0}; }
        static Transition ended(const Evidence& evidence, double at) {
            return {Kind::ended, evidence, at};
        }
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    explicit AnomalyDetector(const Configuration& configuration);

    // Judges one value; at most one transition per call. A value that is not
    // finite, or a time that does not advance, changes nothing.
    std::optional<Transition> update(double value, double time);
    // The raw z-score of `value` against the baseline as it stands; absent
    // before the first value.
    std::optional<double> score(double value) const;
    // Back to warming up; the configuration stays.
    void reset();

    bool isActive() const { return isActive_; }
    // A run of anomalous values is building towards a finding.
    bool isPending() const { return pending_.since.has_value(); }
    // While active, the evidence of the latest anomalous value.
    const std::optional<Evidence>& current() const { return current_; }
    const Configuration& configuration() const { return configuration_; }
    const EWMAStatistics& statistics() const { return statistics_; }
    const PendingRun& pending() const { return pending_; }
    std::optional<double> clearingSince() const { return clearingSince_; }
    std::optional<double> activeSince() const { return activeSince_; }
    std::optional<double> lastTime() const { return lastTime_; }

    friend bool operator==(const AnomalyDetector&, const AnomalyDetector&) = default;

private:
    // Back to idle after a finding: inactive, no evidence, no clearing.
    void endFinding();

    Configuration configuration_;
    EWMAStatistics statistics_;
    bool isActive_ = false;
    std::optional<Evidence> current_;
    PendingRun pending_;
    std::optional<double> clearingSince_;
    std::optional<double> activeSince_;
    std::optional<double> lastTime_;
};

}  // namespace quillmere
