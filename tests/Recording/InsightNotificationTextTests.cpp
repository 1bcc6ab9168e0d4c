/*
 * Checks the title and body that a finding gets as a notification. Each row pairs a finding, built
 * by the small helpers from a kind and its evidence, with the exact text expected. The kind and
 * the type of evidence together choose the text, and only the CPU and battery alerts put a number
 * in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Recording/InsightNotificationText.h"

namespace quillmere {
namespace {

// Kind and evidence are set independently, so a row can also combine two that don't belong
// together, as the last one does.
Finding findingOf(FindingKind kind, FindingEvidence evidence) {
    Finding finding;
    finding.id.kind = kind;
    finding.evidence = std::move(evidence);
    return finding;
}

// Derives the finding's kind from the rule's kind, so the two agree in every alert built here.
Finding alertFinding(AlertRule::Kind ruleKind, double threshold, double value) {
    AlertRule rule;
    rule.kind = ruleKind;
    rule.threshold = threshold;
    return findingOf(alertFindingKind(ruleKind), FindingEvidence::alert(rule, value));
}

FindingEvidence someAnomaly() {
    return FindingEvidence::anomaly({0.9, 0.2, 5, 100});
}

TEST(InsightNotificationTextTests, EachFindingGetsItsTitleAndBody) {
    const std::string seeWhy = "Open Quillmere to see why.";
    struct Case {
        const char* name;
        Finding finding;
        std::string title;
        std::string body;
    };
    // The numbers come from different sources: the CPU title shows the threshold, 0.9 as 90%, and
    // ignores the reading of 0.97, while the battery title shows the reading, 0.084 as 8%, and
    // ignores the threshold of 0.1. The leak row carries a process name with markup in it; the
    // exact comparison proves that neither title nor body repeats it.
    const std::vector<Case> cases = {
        {"cpu alert names its threshold, not the reading",
         alertFinding(AlertRule::Kind::cpuAbove, 0.9, 0.97), "CPU above 90%", seeWhy},
        {"memory pressure alert", alertFinding(AlertRule::Kind::memoryPressure, 2, 2),
         "Memory pressure is high", seeWhy},
        {"battery alert names the charge, not the threshold",
         alertFinding(AlertRule::Kind::batteryBelow, 0.1, 0.084), "Battery at 8%",
         "Connect your computer to power."},
        {"process leak names no process",
         findingOf(FindingKind::processMemoryLeak,
                   FindingEvidence::leak({1e5, 0.9, 1e8, 5e8, 0, 3600}, "<b>Secret App</b>")),
         "An app keeps using more memory", seeWhy},
        {"system memory growth",
         findingOf(FindingKind::systemMemoryGrowth,
                   FindingEvidence::leak({1e5, 0.9, 1e9, 5e9, 0, 3600}, std::nullopt)),
         "Memory use keeps growing", seeWhy},
        {"memory pressure finding reads as the alert does",
         findingOf(FindingKind::memoryPressure,
                   FindingEvidence::pressure(MemoryPressureLevel::critical)),
         "Memory pressure is high", seeWhy},
        {"throttling",
         findingOf(FindingKind::throttling,
                   FindingEvidence::throttling({0.6, 1, std::nullopt, true, false, 0})),
         "Your computer is throttling",
         "The chip slowed down to stay cool. Open Quillmere to see why."},
        {"cpu anomaly", findingOf(FindingKind::cpuAnomaly, someAnomaly()),
         "Quillmere found something unusual", seeWhy},
        {"power anomaly", findingOf(FindingKind::powerAnomaly, someAnomaly()),
         "Quillmere found something unusual", seeWhy},
        {"fan spin-up", findingOf(FindingKind::fanSpinUp, someAnomaly()),
         "Quillmere found something unusual", seeWhy},
        {"an alert kind without alert evidence falls back to the generic text",
         findingOf(FindingKind::batteryAlert, someAnomaly()), "Quillmere found something unusual",
         seeWhy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InsightNotificationText text = insightNotificationText(c.finding);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.body, c.body);
    }
}

}  // namespace
}  // namespace quillmere
