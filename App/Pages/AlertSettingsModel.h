#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Insights/AlertRule.h"

namespace quillmere {

class InsightsController;

// What the Alerts card needs to draw and edit one rule, without a toolkit:
// titles, the stepper's bounds, the picker's options and the value texts.
// Every edit yields a copy of the rule with the field rounded to hundredths,
// which the card hands to InsightsController::updateRule.
struct AlertRuleEditing {
    struct Stepper {
        double minimum;
        double maximum;
        double step;
    };
    struct Option {
        double value;
        std::string_view title;
        // The title as a screen reader says it, without abbreviations.
        std::string_view spoken;
    };

    // "CPU Above", "Memory Pressure", "Battery Below".
    static std::string_view title(AlertRule::Kind kind);
    // The threshold stepper of the kind; none for memory pressure (a picker).
    static std::optional<Stepper> stepper(AlertRule::Kind kind);
    // The threshold as a whole percent: "90%".
    static std::string thresholdText(const AlertRule& rule);

    // "for 1 min" ... "for 15 min" (60, 120, 300, 600, 900 s), spoken "for 1
    // minute" ... "for 15 minutes".
    static const std::array<Option, 5>& durationOptions();
    // "Elevated" (1) and "High" (2).
    static const std::array<Option, 2>& pressureOptions();

    static double rounded(double value);
    // One step up or down, kept within the stepper's bounds.
    static AlertRule stepped(const AlertRule& rule, int direction);
    static AlertRule withThreshold(const AlertRule& rule, double threshold);
    static AlertRule withDuration(const AlertRule& rule, double seconds);
    static AlertRule withEnabled(const AlertRule& rule, bool enabled);
};

}  // namespace quillmere
