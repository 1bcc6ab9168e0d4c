/*
 * Supplies the labels, limits and choices for editing an alert rule, and builds the edited copies.
 * A step looks up the kind's bounds, moves the threshold, clamps it and hands it to the plain
 * threshold edit, which rounds. Bounds are applied in stepping alone; the other edits take the
 * value they are given. The rule passed in is left unchanged.
 */
#include "App/Pages/AlertSettingsModel.h"

#include <algorithm>
#include <cmath>

#include "Core/ValueTexts.h"

namespace quillmere {

std::string_view AlertRuleEditing::title(AlertRule::Kind kind) {
    switch (kind) {
        case AlertRule::Kind::cpuAbove:
            return "CPU Above";
        case AlertRule::Kind::memoryPressure:
            return "Memory Pressure";
        case AlertRule::Kind::batteryBelow:
            return "Battery Below";
    }
    return "CPU Above";
}

std::optional<AlertRuleEditing::Stepper> AlertRuleEditing::stepper(AlertRule::Kind kind) {
    switch (kind) {
        case AlertRule::Kind::cpuAbove:
            return Stepper{0.5, 1.0, 0.05};
        case AlertRule::Kind::batteryBelow:
            return Stepper{0.05, 0.5, 0.05};
        case AlertRule::Kind::memoryPressure:
            break;
    }
    return std::nullopt;
}

std::string AlertRuleEditing::thresholdText(const AlertRule& rule) {
    return ValueTexts::roundedPercent(rule.threshold);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and the views in it.
const std::array<AlertRuleEditing::Option, 5>& AlertRuleEditing::durationOptions() {
    static const std::array<Option, 5> options{{{60, "for 1 min", "for 1 minute"},
                                                {120, "for 2 min", "for 2 minutes"},
                                                {300, "for 5 min", "for 5 minutes"},
                                                {600, "for 10 min", "for 10 minutes"},
                                                {900, "for 15 min", "for 15 minutes"}}};
    return options;
}

const std::array<AlertRuleEditing::Option, 2>& AlertRuleEditing::pressureOptions() {
    static const std::array<Option, 2> options{
        {{1.0, "Elevated", "Elevated"}, {2.0, "High", "High"}}};
    return options;
}

// Keeps repeated steps from gathering floating-point error: a sum a hair off 0.6 scales to about
// 60, rounds to 60 and comes back as 0.6.
double AlertRuleEditing::rounded(double value) {
    return std::round(value * 100) / 100;
}

// Just the sign of the direction counts, so 3 moves one step, as 1 does. A kind without a stepper,
// or a zero direction, returns the rule as it is, not even rounded.
AlertRule AlertRuleEditing::stepped(const AlertRule& rule, int direction) {
    const auto bounds = stepper(rule.kind);
    if (!bounds || direction == 0) {
        return rule;
    }
    const double next = rule.threshold + (direction > 0 ? bounds->step : -bounds->step);
    // At 0.98 a CPU rule steps up to 1.03 and is held at 1.0. A threshold that starts outside the
    // bounds is pulled to the nearest one.
    return withThreshold(rule, std::clamp(next, bounds->minimum, bounds->maximum));
}

AlertRule AlertRuleEditing::withThreshold(const AlertRule& rule, double threshold) {
    AlertRule copy = rule;
    copy.threshold = rounded(threshold);
    return copy;
}

AlertRule AlertRuleEditing::withDuration(const AlertRule& rule, double seconds) {
    AlertRule copy = rule;
    copy.duration = rounded(seconds);
    return copy;
}

AlertRule AlertRuleEditing::withEnabled(const AlertRule& rule, bool enabled) {
    AlertRule copy = rule;
    copy.isEnabled = enabled;
    return copy;
}

}  // namespace quillmere
