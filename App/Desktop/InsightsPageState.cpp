/*
 * Copies the insights controller's findings, throttle state and settings into a plain value, and
 * turns severities, finding kinds and stored history events into the words and symbols a page
 * shows. Live insights carry their severity in the finding, while stored events go through a
 * payload tag and a severity number that may match nothing known, so those paths end in a fallback
 * instead of failing. Apart from the snapshot constructor, the functions depend only on their
 * arguments.
 */
#include "App/Desktop/InsightsPageState.h"

#include <algorithm>

namespace quillmere {

InsightsPageState::InsightsPageState(const InsightsController& controller)
    : active(controller.active()),
      recent(controller.recent()),
      throttleState(controller.engine().throttleState()) {
    // Without settings the two switches stay false and the rules stay empty, from the member
    // defaults, while the insight lists and throttle state above are still filled.
    if (const auto& settings = controller.settings()) {
        analyzesInBackground = settings->insightsInBackground();
        notificationsEnabled = settings->insightNotifications();
        rules = settings->alertRules();
    }
}

StatusLevel worstInsightSeverity(const std::vector<InsightsController::Insight>& insights) {
    // Starting from normal gives an empty list its result. The maximum compares enumerators, so
    // StatusLevel must stay declared from mildest to most severe.
    StatusLevel worst = StatusLevel::normal;
    for (const auto& insight : insights) {
        worst = std::max(worst, insight.finding.severity);
    }
    return worst;
}

std::string activeInsightsSummary(const std::vector<InsightsController::Insight>& insights) {
    if (insights.empty()) {
        return "Nothing Unusual";
    }
    return std::to_string(insights.size()) + " Active";
}

std::optional<FindingKind> findingKindFromTag(std::string_view tag) {
    return findingKindFromRawValue(tag);
}

std::string_view findingTitle(std::optional<FindingKind> kind) {
    if (!kind) {
        return "Unusual activity";
    }
    switch (*kind) {
        case FindingKind::cpuAnomaly:
            return "Unusual CPU load";
        case FindingKind::powerAnomaly:
            return "Unusual power draw";
        case FindingKind::fanSpinUp:
            return "Fans spun up";
        case FindingKind::processMemoryLeak:
            return "An app kept using more memory";
        case FindingKind::systemMemoryGrowth:
            return "Memory use kept growing";
        case FindingKind::memoryPressure:
            return "Memory pressure";
        case FindingKind::throttling:
            return "Throttling";
        case FindingKind::cpuAlert:
            return "CPU alert";
        case FindingKind::memoryPressureAlert:
            return "Memory pressure alert";
        case FindingKind::batteryAlert:
            return "Low battery alert";
    }
    // Reached only by a value that matches no enumerator above. The switch has no default, so
    // compilers that check enum switches can point out a newly added kind.
    return "Unusual activity";
}

// A missing payload and an unrecognised tag both become an empty kind here, so they share the
// generic title.
std::string_view storedInsightTitle(const HistoryEvent& event) {
    return findingTitle(event.payload ? findingKindFromTag(event.payload->tag()) : std::nullopt);
}

StatusLevel storedSeverity(std::int64_t severity) {
    if (severity < 0 || severity > 3) {
        return StatusLevel::elevated;
    }
    // The cast is valid only after the range check and ties stored numbers to StatusLevel's
    // numeric values, so renumbering that enum would change how existing events read. For example,
    // -1 and 4 never get here and come back as elevated.
    return static_cast<StatusLevel>(severity);
}

std::string_view severitySymbolName(StatusLevel level) {
    switch (level) {
        case StatusLevel::normal:
            return "checkmark.circle";
        case StatusLevel::elevated:
            return "exclamationmark.circle";
        case StatusLevel::high:
            return "exclamationmark.triangle";
        case StatusLevel::critical:
            return "xmark.octagon";
    }
    return "checkmark.circle";
}

std::string_view severityName(StatusLevel level) {
    switch (level) {
        case StatusLevel::normal:
            return "Normal";
        case StatusLevel::elevated:
            return "Elevated";
        case StatusLevel::high:
            return "High";
        case StatusLevel::critical:
            return "Critical";
    }
    return "Normal";
}

std::string_view nothingUnusualText(ThrottleAnalyzer::State state) {
    switch (state) {
        case ThrottleAnalyzer::State::thermalPressureOnly:
            return "Nothing unusual. The chip is warm but not slowing down.";
        case ThrottleAnalyzer::State::powerLimited:
            return "Nothing unusual. Low Power Mode is limiting the CPU.";
        // Throttling has no sentence of its own and shares the general one with none.
        case ThrottleAnalyzer::State::none:
        case ThrottleAnalyzer::State::throttling:
            break;
    }
    return "Nothing unusual right now.";
}

std::vector<HistoryEvent> earlierAnomalies(const std::vector<HistoryEvent>& events,
                                           double startedAt) {
    std::vector<HistoryEvent> kept;
    for (const auto& event : events) {
        // The comparison is strict, so an anomaly starting exactly at `startedAt` is left out.
        if (event.kind == EventKind::anomaly && event.start < startedAt) {
            kept.push_back(event);
        }
    }
    // Nothing is sorted here: newest first holds only when `events` arrives oldest first. Starts
    // of 10, 20 and 30 with `startedAt` 30 keep 10 and 20, returned as 20, 10.
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace quillmere
