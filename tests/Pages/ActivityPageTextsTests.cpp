/*
 * Checks the texts, sizes and small rules behind the History, Insights and alert rule pages as
 * plain function calls, with no widget or event loop. The History tests build events with `event`
 * and hand `clock` to the text functions as their time formatter, so expected times depend on
 * neither locale nor time zone. The Insights tests go from findings and stored events to titles,
 * severities and order. The alert rule tests edit rule values and finally write them through
 * settings into an in-memory store. No test relies on another having run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Desktop/InsightsPageState.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Pages/AlertSettingsModel.h"
#include "App/Pages/HistoryPageTexts.h"
#include "Core/DisplayValue.h"

namespace quillmere {
namespace {

namespace T = HistoryPageTexts;

// Formats seconds as a time of day with no zone applied: 36060 gives "10:01". Fractions are cut
// off, the remainder by 86400 drops whole days, and the hour is not padded while the minute is.
std::string clock(double seconds) {
    const auto s = static_cast<long>(seconds) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 3600, (s / 60) % 60);
    return text;
}

// Leaving out `end` gives an event without a duration. Severity and payload keep their defaults,
// so a test that needs them sets them on the result.
HistoryEvent event(EventKind kind, double start, std::optional<double> end = std::nullopt) {
    HistoryEvent e;
    e.kind = kind;
    e.start = start;
    e.end = end;
    return e;
}

TEST(HistoryPageTextsTests, StripLabelsAddWholeMinutesOnlyToEventsWithADuration) {
    const double ten = 10 * 3600;
    struct Case {
        HistoryEvent event;
        const char* label;
    };
    // Minutes round to the nearest whole one, so 29 s reads as 0 min, 30 s as 1 min and 720 s as
    // 12 min. The sleep case has an end an hour later and still shows no duration: the kind
    // decides too, not just the presence of an end.
    const Case cases[] = {
        {event(EventKind::thermalThrottle, ten, ten + 29), "Throttling at 10:00 for 0 min"},
        {event(EventKind::thermalThrottle, ten, ten + 30), "Throttling at 10:00 for 1 min"},
        {event(EventKind::thermalThrottle, ten, std::nullopt), "Throttling at 10:00"},
        {event(EventKind::anomaly, ten, ten + 720), "Anomaly at 10:00 for 12 min"},
        {event(EventKind::sleep, ten, ten + 3600), "Sleep at 10:00"},
        {event(EventKind::chargerUnplugged, ten + 60), "Charger disconnected at 10:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(T::stripLabel(c.event, clock), c.label);
    }
}

TEST(HistoryPageTextsTests, ChartHeightSharesTheViewportWithinItsLimits) {
    struct Case {
        double viewport;
        double density;
        std::size_t charts;
        bool topProcesses;
        double height;
    };
    // The height is the viewport less a reserve, split among the charts, less 40 for each, then
    // held between 88 and 160. Showing the top processes raises the reserve from 200 to 348.
    // Density scales both limits: at 0.8 they become 70.4 and 128.
    const Case cases[] = {
        {900, 1.0, 10, true, 88},      // 15.2 is below the minimum
        {2000, 1.0, 10, true, 125.2},  // (2000 - 348) / 10 - 40
        {3000, 1.0, 10, true, 160},    // 225.2 is above the maximum
        {2000, 1.0, 10, false, 140},   // (2000 - 200) / 10 - 40
        {900, 0.8, 10, true, 70.4},
        {3000, 0.8, 10, true, 128},
        {600, 1.0, 0, false, 160},  // no charts counts as one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.viewport) + " × " + std::to_string(c.density));
        // Compared with a tolerance because values such as 88 × 0.8 need not come out as the very
        // double written in the table.
        EXPECT_NEAR(T::chartHeight(c.viewport, c.density, c.charts, c.topProcesses), c.height, 1e-9);
    }
}

TEST(HistoryPageTextsTests, SubtitleAndStoreNotices) {
    EXPECT_EQ(T::subtitle(HistoryRange::hour, true), "1 Hour \xC2\xB7 Recording");
    EXPECT_EQ(T::subtitle(HistoryRange::day, false), "24 Hours \xC2\xB7 Recording off");
    EXPECT_TRUE(T::storeNotice(HistoryState::readOnly(9, 3))->starts_with("The history file was saved"));
    EXPECT_TRUE(T::storeNotice(HistoryState::failed("disk full"))->starts_with("History cannot be saved"));
    EXPECT_FALSE(T::storeNotice(HistoryState::stopped()));
    EXPECT_FALSE(T::storeNotice(HistoryState::recording()));
}

// The window runs from 300 s to 1080 s after ten o'clock, hence 10:05 to 10:18 in the captions. A
// throttling event is captioned "During" and a wake "Around"; a focused time shows the bare
// window, and the whole range ignores the window and names the range.
TEST(HistoryPageTextsTests, TopProcessesCaptionsOffersAndEmptyTexts) {
    const double ten = 10 * 3600;
    const WallWindow window{ten + 300, ten + 1080};
    // The literal is split after the dash because a hex escape takes in every hex digit that
    // follows: joined, the "10" of "10:18" would become part of \x93.
    EXPECT_EQ(T::focusCaption(ProcessFocus::event(event(EventKind::thermalThrottle, ten + 340)),
                              HistoryRange::hour, window, clock),
              "During Throttling \xC2\xB7 10:05\xE2\x80\x93" "10:18");
    EXPECT_EQ(T::focusCaption(ProcessFocus::event(event(EventKind::wake, ten + 340)),
                              HistoryRange::hour, window, clock),
              "Around Wake \xC2\xB7 10:05\xE2\x80\x93" "10:18");
    EXPECT_EQ(T::focusCaption(ProcessFocus::wholeRange(), HistoryRange::hour, window, clock),
              "Last 1 Hour");
    EXPECT_EQ(T::focusCaption(ProcessFocus::time(dateOfWallSeconds(ten + 310)), HistoryRange::hour,
                              window, clock),
              "10:05\xE2\x80\x93" "10:18");

    // Offer only while nothing is or was recorded per process.
    EXPECT_TRUE(T::offersProcessRecording(false, 0));
    EXPECT_FALSE(T::offersProcessRecording(false, 3));
    EXPECT_FALSE(T::offersProcessRecording(true, 0));
    // With the first flag false, either the second flag or a count above zero is enough to show
    // the section.
    EXPECT_FALSE(T::showsTopProcesses(false, false, 0));
    EXPECT_TRUE(T::showsTopProcesses(false, false, 1));
    EXPECT_TRUE(T::showsTopProcesses(false, true, 0));

    ProcessWindowSummary summary;
    EXPECT_EQ(T::emptyText(summary, ProcessRanking::cpu), "No processes recorded here");
    // Minutes were recorded but no process has a tally, so the text now names the ranking instead
    // of saying that nothing was recorded.
    summary.minutes = 4;
    EXPECT_EQ(T::emptyText(summary, ProcessRanking::cpu), "No cpu use recorded here");
    EXPECT_EQ(T::emptyText(summary, ProcessRanking::memory), "No memory use recorded here");

    // 3u << 29 is 1610612736 bytes, one and a half times 2^30, so "1.50 GB" counts in binary
    // gigabytes. The CPU share 0.125 is exactly 12.5%, a tie that must round up to 13%.
    ProcessHistoryEntry entry{"builder", 0.125, 0.25, 3u << 29, 2};
    EXPECT_EQ(T::processValueText(entry, ProcessRanking::cpu), "13%");
    EXPECT_EQ(T::processValueText(entry, ProcessRanking::energy),
              DisplayValue::fromWatts(0.25).text());
    EXPECT_EQ(T::processValueText(entry, ProcessRanking::memory), "1.50 GB");
}

// Only the severity is set, which is enough for the header functions tested below.
InsightsController::Insight insight(StatusLevel severity) {
    InsightsController::Insight i;
    i.finding.severity = severity;
    return i;
}

TEST(InsightsPageStateTests, HeaderStatusAndSummary) {
    EXPECT_EQ(worstInsightSeverity({}), StatusLevel::normal);
    EXPECT_EQ(activeInsightsSummary({}), "Nothing Unusual");
    EXPECT_EQ(activeInsightsSummary({insight(StatusLevel::high)}), "1 Active");
    // The worse finding comes second, so taking the first one's severity would fail here.
    const std::vector<InsightsController::Insight> two{insight(StatusLevel::elevated),
                                                       insight(StatusLevel::critical)};
    EXPECT_EQ(worstInsightSeverity(two), StatusLevel::critical);
    EXPECT_EQ(activeInsightsSummary(two), "2 Active");
}

// The throttling state gets the same plain sentence as none; only power limiting and thermal
// pressure without throttling add a reason.
TEST(InsightsPageStateTests, NowCardTextFollowsTheThrottleState) {
    using S = ThrottleAnalyzer::State;
    EXPECT_EQ(nothingUnusualText(S::none), "Nothing unusual right now.");
    EXPECT_EQ(nothingUnusualText(S::throttling), "Nothing unusual right now.");
    EXPECT_EQ(nothingUnusualText(S::powerLimited),
              "Nothing unusual. Low Power Mode is limiting the CPU.");
    EXPECT_EQ(nothingUnusualText(S::thermalPressureOnly),
              "Nothing unusual. The chip is warm but not slowing down.");
}

// An unknown tag and a missing payload both fall back to the general title, so stored events stay
// readable when their tag has no kind.
TEST(InsightsPageStateTests, StoredAnomaliesTitlesSeveritiesAndOrder) {
    HistoryEvent leak = event(EventKind::anomaly, 100);
    leak.payload = EventPayload::make("process-memory-leak");
    HistoryEvent unknown = event(EventKind::anomaly, 200);
    unknown.payload = EventPayload::make("something-else");
    const HistoryEvent bare = event(EventKind::anomaly, 300);
    EXPECT_EQ(storedInsightTitle(leak), "An app kept using more memory");
    EXPECT_EQ(storedInsightTitle(unknown), "Unusual activity");
    EXPECT_EQ(storedInsightTitle(bare), "Unusual activity");
    EXPECT_FALSE(findingKindFromTag("CPU-anomaly"));

    // Numbers outside the known levels become elevated and are not clamped: 7 does not turn into
    // critical, nor -1 into normal.
    EXPECT_EQ(storedSeverity(7), StatusLevel::elevated);
    EXPECT_EQ(storedSeverity(-1), StatusLevel::elevated);
    EXPECT_EQ(storedSeverity(3), StatusLevel::critical);
    EXPECT_EQ(severitySymbolName(StatusLevel::critical), "xmark.octagon");

    // Only anomalies from before the start, newest first.
    const auto earlier = earlierAnomalies(
        {leak, event(EventKind::thermalThrottle, 150), unknown, bare}, 250);
    // Of the four events, the throttling at 150 is no anomaly and the bare one at 300 lies after
    // the start at 250. That leaves 100 and 200, which must come back reversed. The size is
    // asserted first because the next lines index the result.
    ASSERT_EQ(earlier.size(), 2u);
    EXPECT_EQ(earlier[0].start, 200);
    EXPECT_EQ(earlier[1].start, 100);
}

TEST(AlertRuleEditingTests, DefaultRulesReadAsTheCardShowsThem) {
    for (const auto& rule : AlertRule::defaults()) {
        SCOPED_TRACE(std::string(AlertRuleEditing::title(rule.kind)));
        switch (rule.kind) {
            case AlertRule::Kind::cpuAbove:
                EXPECT_EQ(AlertRuleEditing::thresholdText(rule), "90%");
                // The default has to equal an option's value exactly, and the option's position is
                // fixed as well: reordering the list breaks this check.
                EXPECT_EQ(rule.duration, AlertRuleEditing::durationOptions()[2].value);
                EXPECT_EQ(AlertRuleEditing::durationOptions()[2].title, "for 5 min");
                break;
            case AlertRule::Kind::memoryPressure:
                // For memory pressure the threshold is the value of a named option, not a
                // percentage, which is why this kind has no stepper.
                EXPECT_EQ(rule.threshold, AlertRuleEditing::pressureOptions()[1].value);
                EXPECT_EQ(AlertRuleEditing::pressureOptions()[1].title, "High");
                EXPECT_FALSE(AlertRuleEditing::stepper(rule.kind));
                break;
            case AlertRule::Kind::batteryBelow:
                EXPECT_EQ(AlertRuleEditing::thresholdText(rule), "10%");
                break;
        }
    }
}

TEST(AlertRuleEditingTests, StepsStayInBoundsAndRoundToHundredths) {
    struct Case {
        const char* label;
        AlertRule::Kind kind;
        double threshold;
        int direction;
        double expected;
    };
    // Both kinds move in steps of 0.05. CPU stays within 0.5 and 1.0, and battery does not go
    // below 0.05. A kind without a stepper returns its threshold unchanged.
    const Case cases[] = {
        {"CPU up from 1.0 stays", AlertRule::Kind::cpuAbove, 1.0, +1, 1.0},
        {"CPU down from 0.5 stays", AlertRule::Kind::cpuAbove, 0.5, -1, 0.5},
        {"CPU 0.65 up is exactly 0.7", AlertRule::Kind::cpuAbove, 0.65, +1, 0.7},
        {"battery down from 0.05 stays", AlertRule::Kind::batteryBelow, 0.05, -1, 0.05},
        {"battery up from 0.1", AlertRule::Kind::batteryBelow, 0.1, +1, 0.15},
        {"pressure has no stepper", AlertRule::Kind::memoryPressure, 2, +1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AlertRule rule{c.kind, true, c.threshold, 0};
        // The exact comparison is intended: in doubles 0.65 + 0.05 gives 0.7000000000000001, which
        // equals 0.7 only after rounding to hundredths.
        EXPECT_EQ(AlertRuleEditing::stepped(rule, c.direction).threshold, c.expected);
    }
    // Setting a threshold directly rounds as well, so the rule does not depend on the stepper.
    EXPECT_EQ(AlertRuleEditing::withThreshold({}, 0.7000000000000001).threshold, 0.7);
}

TEST(AlertRuleEditingTests, UntickingKeepsTheValuesAndEditsRoundTripThroughSettings) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto settings = std::make_shared<AppSettings>(defaults);
    auto rules = settings->alertRules();
    ASSERT_FALSE(rules.empty());
    // A copy, since `rules[0]` is overwritten further down.
    const AlertRule original = rules[0];
    const AlertRule off = AlertRuleEditing::withEnabled(original, false);
    // Equality of the whole rule shows that switching off changes nothing but the flag.
    EXPECT_EQ(AlertRuleEditing::withEnabled(off, true), original);

    // Edits a rule that is switched off: stepping and changing the duration must leave it off, as
    // the last check confirms.
    rules[0] = AlertRuleEditing::withDuration(AlertRuleEditing::stepped(off, -1), 120);
    settings->setAlertRules(rules);
    // A second settings object over the same store, so the values have to come from what was
    // written and not from the state of the first object.
    const AppSettings reread(defaults);
    EXPECT_EQ(reread.alertRules()[0], rules[0]);
    EXPECT_FALSE(reread.alertRules()[0].isEnabled);
}

}  // namespace
}  // namespace quillmere
