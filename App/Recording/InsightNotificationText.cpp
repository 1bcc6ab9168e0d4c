/*
 * Chooses fixed wording in two steps: alert evidence is matched on its rule's kind first, and a
 * finding that did not return there is matched on its own kind. The only variable parts are
 * rounded percentages taken from the alert.
 */
#include "App/Recording/InsightNotificationText.h"

#include "Core/ValueTexts.h"

namespace quillmere {

namespace {

constexpr const char* openToSeeWhy = "Open Quillmere to see why.";

}  // namespace

InsightNotificationText insightNotificationText(const Finding& finding) {
    // Each listed rule kind returns, so a finding with alert evidence does not reach the second
    // switch for any of them.
    if (const auto* alert = finding.evidence.as<FindingEvidence::Alert>()) {
        switch (alert->rule.kind) {
            case AlertRule::Kind::cpuAbove:
                return {"CPU above " + ValueTexts::roundedPercent(alert->rule.threshold),
                        openToSeeWhy};
            case AlertRule::Kind::memoryPressure:
                return {"Memory pressure is high", openToSeeWhy};
            case AlertRule::Kind::batteryBelow:
                // The charge that tripped the alert, not the rule's threshold.
                return {"Battery at " + ValueTexts::roundedPercent(alert->value),
                        "Connect your computer to power."};
        }
    }
    switch (finding.id.kind) {
        case FindingKind::processMemoryLeak:
            return {"An app keeps using more memory", openToSeeWhy};
        case FindingKind::systemMemoryGrowth:
            return {"Memory use keeps growing", openToSeeWhy};
        case FindingKind::memoryPressure:
            return {"Memory pressure is high", openToSeeWhy};
        case FindingKind::throttling:
            return {"Your computer is throttling",
                    "The chip slowed down to stay cool. Open Quillmere to see why."};
        default:
            // CPU and power anomalies and fan spin-ups end up here, as does a kind added without
            // wording of its own.
            return {"Quillmere found something unusual", openToSeeWhy};
    }
}

}  // namespace quillmere
