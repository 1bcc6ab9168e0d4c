#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Recording/InsightsController.h"
#include "Core/StatusLevel.h"
#include "Insights/AlertRule.h"
#include "Insights/FindingKind.h"
#include "Insights/ThrottleAnalyzer.h"
#include "Store/HistoryEvent.h"

namespace quillmere {

// What the Insights & Alerts page shows of the insights controller, copied on
// a frame of the desktop window's clock.
struct InsightsPageState {
    std::vector<InsightsController::Insight> active;
    std::vector<InsightsController::Insight> recent;
    ThrottleAnalyzer::State throttleState = ThrottleAnalyzer::State::none;
    bool analyzesInBackground = false;
    bool notificationsEnabled = false;
    std::vector<AlertRule> rules;

    InsightsPageState() = default;
    explicit InsightsPageState(const InsightsController& controller);

    friend bool operator==(const InsightsPageState&, const InsightsPageState&) = default;
};

// The highest severity of the insights; normal for none.
StatusLevel worstInsightSeverity(const std::vector<InsightsController::Insight>& insights);

// "Nothing Unusual", "1 Active", "3 Active".
std::string activeInsightsSummary(const std::vector<InsightsController::Insight>& insights);

// The finding kind whose raw value is exactly `tag`.
std::optional<FindingKind> findingKindFromTag(std::string_view tag);

// The title of a stored anomaly of that kind; "Unusual activity" without one.
std::string_view findingTitle(std::optional<FindingKind> kind);

// The title of a stored anomaly event, from its payload's tag.
std::string_view storedInsightTitle(const HistoryEvent& event);

// The level of a stored event's severity number; elevated outside 0...3.
StatusLevel storedSeverity(std::int64_t severity);

// The symbol and spoken name of a severity.
std::string_view severitySymbolName(StatusLevel level);
std::string_view severityName(StatusLevel level);

// The sentence of the "Now" card when nothing is active.
std::string_view nothingUnusualText(ThrottleAnalyzer::State state);

// The earlier anomalies to list: those of `events` that are anomalies and
// began before `startedAt`, newest first.
std::vector<HistoryEvent> earlierAnomalies(const std::vector<HistoryEvent>& events,
                                           double startedAt);

}  // namespace quillmere
