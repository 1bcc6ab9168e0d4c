#pragma once

#include <optional>

#include "Insights/PendingRun.h"

namespace quillmere {

// Turns a yes/no condition sampled at irregular times into a condition that
// begins only after it has held for `sustain` seconds, survives interruptions
// shorter than `grace` while it builds, ends only after `clear` seconds of
// false samples, and treats long silences between samples specially, so that
// findings do not flicker.
class SustainedCondition {
public:
    struct Transition {
        enum class Kind { began, ended };
        Kind kind;
        // The run's first sample for `began`; the time the condition counts
        // as over for `ended`.
        double time;

        static Transition began(double since) { return {Kind::began, since}; }
        static Transition ended(double at) { return {Kind::ended, at}; }
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    SustainedCondition(double sustain, double clear, double grace, double maximumGap,
                       double endAfterGap);

    // Takes the condition at `time`; a time that does not advance past the
    // previous sample changes nothing.
    std::optional<Transition> update(bool condition, double time);
    // Off, nothing building, no samples; the settings stay.
    void reset();

    bool isOn() const { return isOn_; }
    // A run towards beginning has started.
    bool isPending() const { return !isOn_ && run_.since.has_value(); }
    const PendingRun& run() const { return run_; }
    std::optional<double> falseSince() const { return falseSince_; }
    std::optional<double> lastTime() const { return lastTime_; }

    double sustain() const { return sustain_; }
    double clear() const { return clear_; }
    double grace() const { return grace_; }
    double maximumGap() const { return maximumGap_; }
    double endAfterGap() const { return endAfterGap_; }

    friend bool operator==(const SustainedCondition&, const SustainedCondition&) = default;

private:
    // Off with nothing building and no false stretch.
    void turnOff();

    double sustain_;
    double clear_;
    double grace_;
    double maximumGap_;
    double endAfterGap_;
    bool isOn_ = false;
    PendingRun run_;
    std::optional<double> falseSince_;
    std::optional<double> lastTime_;
};

}  // namespace quillmere
