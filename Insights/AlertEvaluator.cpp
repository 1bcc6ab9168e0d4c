#include "Insights/AlertEvaluator.h"

#include <cmath>

#include "Insights/InsightGap.h"
#include "Insights/SampleTime.h"

namespace quillmere {

namespace {

// How far a value must move back past the threshold before an alert that is
// on counts as false, so that a reading hovering at the threshold does not
// flicker.
constexpr double cpuHysteresis = 0.05;
constexpr double batteryHysteresis = 0.02;

constexpr double clearTime = 10;
constexpr double graceTime = 10;

}  // namespace

AlertEvaluator::AlertEvaluator(const AlertRule& rule)
    : rule_(rule),
      condition_(rule.duration, clearTime, graceTime, InsightGap::maximum, InsightGap::endAfter) {}

std::optional<SustainedCondition::Transition> AlertEvaluator::update(double value, bool eligible,
                                                                     double time) {
    if (!rule_.isEnabled) {
        return std::nullopt;
    }
    // A reading that is not a number, or that does not come after the last
    // one, is ignored whole: it must not become the value either.
    if (!std::isfinite(value) || !SampleTime::advances(condition_.lastTime(), time)) {
        return std::nullopt;
    }
    value_ = value;

    const bool on = condition_.isOn();
    bool holds = false;
    switch (rule_.kind) {
        case AlertRule::Kind::cpuAbove:
            holds = on ? value > rule_.threshold - cpuHysteresis : value > rule_.threshold;
            break;
        case AlertRule::Kind::memoryPressure:
            holds = value >= rule_.threshold;
            break;
        case AlertRule::Kind::batteryBelow:
            holds = eligible &&
                    (on ? value < rule_.threshold + batteryHysteresis : value < rule_.threshold);
            break;
    }
    return condition_.update(holds, time);
}

}  // namespace quillmere
