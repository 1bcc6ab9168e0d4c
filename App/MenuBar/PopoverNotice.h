#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Recording/InsightsController.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/ThemeMetric.h"
#include "Insights/FindingKind.h"

namespace quillmere {

// The one line a module's popover shows about the most relevant active
// insight.
struct PopoverNotice {
    FindingKind kind = FindingKind::cpuAnomaly;
    StatusLevel severity = StatusLevel::normal;
    std::string text;  // the explanation's headline

    friend bool operator==(const PopoverNotice&, const PopoverNotice&) = default;

    // The first active insight that belongs to the metric; for CPU, whose
    // popover is the general one, the first insight of any kind when none
    // belongs to it. No metric, or a metric no finding belongs to (GPU,
    // network, disk), shows nothing.
    static std::optional<PopoverNotice> select(
        std::optional<Theme::Metric> metric,
        const std::vector<InsightsController::Insight>& insights);

    // The popover metric a finding belongs to, if any.
    static std::optional<Theme::Metric> metric(FindingKind kind);

    // "High: " and the headline.
    std::string accessibilityLabel() const;
};

namespace PopoverNoticeTexts {
inline constexpr const char* accessibilityHint = "Opens Insights & Alerts";
inline constexpr const char* chevronSymbol = "chevron.right";
}  // namespace PopoverNoticeTexts

}  // namespace quillmere
