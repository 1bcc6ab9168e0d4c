#include "App/Recording/InsightNotificationText.h"

#include <cmath>

#include "Core/DisplayValue.h"

namespace quillmere {

namespace {

constexpr const char* openToSeeWhy = "Open Quillmere to see why.";

}  // namespace

InsightNotificationText insightNotificationText(const Finding& finding) {
    if (const auto* alert = finding.evidence.as<FindingEvidence::Alert>()) {
        switch (alert->rule.kind) {
            case AlertRule::Kind::cpuAbove:
                return {"CPU above " + roundedPercentText(alert->rule.threshold), openToSeeWhy};
            case AlertRule::Kind::memoryPressure:
                return {"Memory pressure is high", openToSeeWhy};
            case AlertRule::Kind::batteryBelow:
                // The charge that tripped the alert, not the rule's threshold.
                return {"Battery at " + roundedPercentText(alert->value),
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
            return {"Quillmere found something unusual", openToSeeWhy};
    }
}

std::string roundedPercentText(double fraction) {
    const double percent = std::round(fraction * 100);  // halves away from zero
    // 2^63 is the first double past the 64-bit range.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.2233720368547758e18) {
        return std::string(DisplayValue::placeholderText);
    }
    return std::to_string(static_cast<long long>(percent)) + "%";
}

}  // namespace quillmere
