/*
 * Picks the single insight a popover's notice line shows and turns it into text. select() maps
 * each insight's finding kind to a metric through metric() and compares it with the popover's own;
 * accessibilityLabel() then puts the severity in words before the headline.
 */
#include "App/MenuBar/PopoverNotice.h"

#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

std::optional<Theme::Metric> PopoverNotice::metric(FindingKind kind) {
    switch (kind) {
        case FindingKind::cpuAnomaly:
        case FindingKind::throttling:
        case FindingKind::cpuAlert:
            return Theme::Metric::cpu;
        case FindingKind::processMemoryLeak:
        case FindingKind::systemMemoryGrowth:
        case FindingKind::memoryPressure:
        case FindingKind::memoryPressureAlert:
            return Theme::Metric::memory;
        case FindingKind::powerAnomaly:
        case FindingKind::batteryAlert:
            return Theme::Metric::power;
        case FindingKind::fanSpinUp:
            return Theme::Metric::sensors;
    }
    // Reached only by a value outside the cases above, which then belongs to no metric.
    return std::nullopt;
}

std::optional<PopoverNotice> PopoverNotice::select(
    std::optional<Theme::Metric> metric, const std::vector<InsightsController::Insight>& insights) {
    if (!metric) {
        return std::nullopt;
    }
    auto notice = [](const InsightsController::Insight& insight) {
        return PopoverNotice{insight.finding.id.kind, insight.finding.severity,
                             insight.explanation.headline};
    };
    for (const auto& insight : insights) {
        if (PopoverNotice::metric(insight.finding.id.kind) == metric) {
            return notice(insight);
        }
    }
    // With a memory insight followed by a fan one, a CPU popover shows the memory insight, while a
    // power popover shows nothing.
    if (*metric == Theme::Metric::cpu && !insights.empty()) {
        return notice(insights.front());
    }
    return std::nullopt;
}

std::string PopoverNotice::accessibilityLabel() const {
    return std::string(Theme::label(Theme::status(severity))) + ": " + text;
}

}  // namespace quillmere
