#pragma once

#include <optional>

#include "Insights/InsightGap.h"
#include "Insights/PendingRun.h"

namespace quillmere {

// Tells apart thermal throttling, power limiting and thermal pressure alone,
// and moves its reported state only after a new classification has lasted
// `sustain` seconds (up in severity) or `clear` seconds (down). The
// frequency it compares against is learned: the highest recent frequency
// ratio of the busy, unconstrained performance cluster, slowly decaying.
class ThrottleAnalyzer {
public:
    // Declared in raw order; severity follows rank(), in which power limiting
    // sits below thermal pressure.
    enum class State { none = 0, thermalPressureOnly = 1, powerLimited = 2, throttling = 3 };

    static constexpr int rank(State state) {
        switch (state) {
            case State::none:
                return 0;
            case State::powerLimited:
                return 1;
            case State::thermalPressureOnly:
                return 2;
            case State::throttling:
                return 3;
        }
        return 0;
    }

    struct Observation {
        double time = 0;
        // Current over maximum frequency of the performance cluster, 0 to 1.
        std::optional<double> performanceFrequencyRatio;
        // Active residency of the performance cluster, 0 to 1.
        std::optional<double> performanceActive;
        bool thermalLimited = false;
        // Share of time the GPU was thermally limited, 0 to 1.
        std::optional<double> gpuThermalLimited;
        bool lowPowerMode = false;

        friend bool operator==(const Observation&, const Observation&) = default;
    };

    struct Configuration {
        double loadThreshold = 0.5;
        double dropRatio = 0.85;
        double gpuLimitedFraction = 0.05;
        double sustain = 30;
        double clear = 10;
        double grace = 10;
        double maximumGap = InsightGap::maximum;
        double endAfterGap = InsightGap::endAfter;
        double referenceDecayPerSecond = 0.99981;

        static constexpr Configuration standard() { return Configuration{}; }

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    struct Evidence {
        // The observation's ratio when the cluster was loaded.
        std::optional<double> frequencyRatio;
        double referenceRatio = 1;
        std::optional<double> gpuThermalLimited;
        bool cpuSlowed = false;
        bool gpuSlowed = false;
        double since = 0;  // start of the throttling run

        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    struct Transition {
        enum class Kind { began, ended };
        Kind kind;
        Evidence evidence;
        double at = 0;  // when throttling counts as over; 0 for began

        static Transition began(const Evidence& evidence) { return {Kind::began, evidence, 0}; }
        static Transition ended(const Evidence& evidence, double at) {
            return {Kind::ended, evidence, at};
        }
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    explicit ThrottleAnalyzer(const Configuration& configuration);

    // The only operation that changes state; an observation whose time does
    // not advance changes nothing. `began` exactly when the state becomes
    // throttling, `ended` exactly when it leaves it.
    std::optional<Transition> update(const Observation& observation);

    // The learned reference, or 1 when nothing was learned.
    double referenceRatio() const { return learnedReference_.value_or(1); }
    // A run towards a state other than the current one has started.
    bool isPending() const { return run_.since.has_value() && candidate_ != state_; }

    // The classification of one observation against the current reference.
    State classify(const Observation& observation) const;
    // The evidence for one observation with the given run start.
    Evidence evidence(const Observation& observation, double since) const;

    State state() const { return state_; }
    // Present while the state is throttling.
    const std::optional<Evidence>& evidence() const { return evidence_; }
    State candidate() const { return candidate_; }
    const PendingRun& run() const { return run_; }
    std::optional<double> learnedReference() const { return learnedReference_; }
    std::optional<double> learnedAt() const { return learnedAt_; }
    std::optional<double> lastTime() const { return lastTime_; }
    const Configuration& configuration() const { return configuration_; }

    friend bool operator==(const ThrottleAnalyzer&, const ThrottleAnalyzer&) = default;

private:
    void learn(const Observation& observation);

    Configuration configuration_;
    State state_ = State::none;
    std::optional<Evidence> evidence_;
    std::optional<double> learnedReference_;
    std::optional<double> learnedAt_;
    State candidate_ = State::none;
    PendingRun run_;
    std::optional<double> lastTime_;
};

}  // namespace quillmere
