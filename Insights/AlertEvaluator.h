#pragma once

#include <optional>

#include "Insights/AlertRule.h"
#include "Insights/SustainedCondition.h"

namespace quillmere {

// Applies one alert rule with a little hysteresis and debounces it: the rule's
// duration is the sustain time, and 10 s of false samples end it.
class AlertEvaluator {
public:
    explicit AlertEvaluator(const AlertRule& rule);

    // The value in the kind's unit; `eligible` says whether the value may
    // count at all (the battery rule only counts while discharging). A
    // disabled rule returns nothing and changes nothing.
    std::optional<SustainedCondition::Transition> update(double value, bool eligible, double time);

    const AlertRule& rule() const { return rule_; }
    const SustainedCondition& condition() const { return condition_; }
    // The latest value given while the rule was enabled.
    std::optional<double> value() const { return value_; }

    friend bool operator==(const AlertEvaluator&, const AlertEvaluator&) = default;

private:
    AlertRule rule_;
    SustainedCondition condition_;
    std::optional<double> value_;
};

}  // namespace quillmere
