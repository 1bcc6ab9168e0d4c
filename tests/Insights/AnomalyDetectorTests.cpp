/*
 * Drives an anomaly detector through hand-written times and values and checks what it reports,
 * which state it is in and what its baseline has learned. Time is an argument of update(), so long
 * silences and half-hour findings run without waiting. Many tests start from warmed(), whose next
 * value is judged, or from active(), which adds the run that begins a finding; each call gives a
 * fresh detector, so tests share no state. The life cycle under test goes from warm-up to a
 * pending run, to an active finding once the run is sustained, and back through clearing or a long
 * silence. Timelines that differ only in their data are rows of `scripts`, run by one
 * parameterized test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "Insights/AnomalyDetector.h"

namespace quillmere {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AnomalyDetector itself. Inside the unnamed namespace below it would not be found, and failures
// would print the transition in a fallback form.
void PrintTo(const AnomalyDetector::Transition& transition, std::ostream* out) {
    const auto& e = transition.evidence;
    *out << (transition.kind == AnomalyDetector::Transition::Kind::began ? "began" : "ended")
         << "(value " << e.value << ", baseline " << e.baseline << ", score " << e.score
         << ", since " << e.since << ", at " << transition.at << ")";
}

namespace {

using Configuration = AnomalyDetector::Configuration;
using Direction = AnomalyDetector::Direction;
using Kind = AnomalyDetector::Transition::Kind;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A detector that has learned a constant `level` from a value every 10 s
// from 0 to 300, so that its warm-up is just over and the value at 310 is
// the first one judged. The spread is 0: scores use the floor.
AnomalyDetector warmed(const Configuration& configuration = Configuration::cpu(),
                       double level = 0.1) {
    // The 31 values span 30 steps of 10 s, which makes exactly the 300 s of observed time that the
    // configurations used here ask for. Values a test adds must come after 300, or the detector
    // ignores them.
    AnomalyDetector detector(configuration);
    for (int time = 0; time <= 300; time += 10) {
        detector.update(level, time);
    }
    return detector;
}

TEST(AnomalyDetectorTests, DefaultConfigurations) {
    const struct {
        Configuration configuration;
        double halfLife, sustain, minimumDeviation, minimumStandardDeviation;
    } cases[] = {
        {Configuration::cpu(), 600, 60, 0.15, 0.02},
        {Configuration::power(), 900, 60, 5, 0.5},
        {Configuration::fans(), 1800, 30, 1500, 100},
    };
    for (const auto& c : cases) {
        // The half-lives 600, 900 and 1800 differ, so the number alone tells which configuration
        // failed.
        SCOPED_TRACE(c.halfLife);
        const Configuration& k = c.configuration;
        EXPECT_EQ(k.halfLife, c.halfLife);
        EXPECT_EQ(k.sustain, c.sustain);
        EXPECT_EQ(k.minimumDeviation, c.minimumDeviation);
        EXPECT_EQ(k.minimumStandardDeviation, c.minimumStandardDeviation);
        // From here on the three configurations agree. The timelines in the other tests are built
        // on these numbers: a changed warm-up, grace, clear or gap time shifts the moments at
        // which they expect transitions.
        EXPECT_EQ(k.warmUp, 300);
        EXPECT_EQ(k.enterScore, 3.5);
        EXPECT_EQ(k.exitScore, 2);
        EXPECT_EQ(k.clear, 30);
        EXPECT_EQ(k.grace, 10);
        EXPECT_EQ(k.adaptAfter, 1800);
        EXPECT_EQ(k.maximumGap, 60);
        EXPECT_EQ(k.endAfterGap, 600);
        EXPECT_EQ(k.direction, Direction::above);
    }
}

// MARK: - Scripted sequences

struct Expected {
    Kind kind;
    double value;
    double since;
    // began() leaves this at 0, and the script test compares it for both kinds of transition. For
    // an ending it is the time the finding is said to have ended, which may lie before the value
    // that revealed it.
    double at = 0;
};

// One call of update(). Without `expected` the call must return no transition, so a script also
// checks that nothing is reported too early.
struct Step {
    double time;
    double value;
    std::optional<Expected> expected = std::nullopt;
};

// A timeline for a freshly warmed detector, with the state it must be in after the last step. The
// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Script {
    const char* name;
    std::vector<Step> steps;
    bool activeAfter;
    bool pendingAfter;
};

constexpr double high = 0.5;    // scores 20 against the warmed baseline
constexpr double higher = 0.6;  // scores 25
constexpr double normal = 0.1;  // the baseline itself

Expected began(double value, double since) {
    return {Kind::began, value, since};
}
Expected ended(double value, double since, double at) {
    return {Kind::ended, value, since, at};
}

// Anomalous values from 310 to 370 begin a finding at 370 since 310.
std::vector<Step> beginning(double value = high) {
    // The six values from 310 to 360 must report nothing, as the run is at most 50 s old. At 370
    // it reaches the 60 s of `sustain`, and that value carries the transition.
    std::vector<Step> steps;
    for (double time = 310; time < 370; time += 10) {
        steps.push_back({time, value});
    }
    steps.push_back({370, value, began(value, 310)});
    return steps;
}

// A warmed detector whose finding began at 370, anomalous since 310.
AnomalyDetector active() {
    // The transitions are dropped here, since the script BeginsAfterSustain checks the same values
    // step by step. The last value was taken at 370, which is where tests count a following
    // silence from.
    AnomalyDetector detector = warmed();
    for (const Step& step : beginning()) {
        detector.update(step.value, step.time);
    }
    return detector;
}

// Joins two parts of a timeline. `first` is taken by value, so extending it leaves the caller's
// vector alone. The times are not shifted: the second part must already continue after the first,
// which for beginning() means after 370.
std::vector<Step> operator+(std::vector<Step> first, const std::vector<Step>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Unlike the overload for transitions, this one belongs in the unnamed namespace, because Script
// is declared there and lookup follows the type.
void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

class AnomalyDetectorScripts : public ::testing::TestWithParam<Script> {};

TEST_P(AnomalyDetectorScripts, Transitions) {
    const Script& script = GetParam();
    AnomalyDetector detector = warmed();
    for (const Step& step : script.steps) {
        SCOPED_TRACE(::testing::Message() << step.value << " at " << step.time);
        const auto transition = detector.update(step.value, step.time);
        // This has to be an ASSERT: once both sides agree on whether there is a transition, the
        // block below can read step.expected without checking it. It also stops the script at the
        // first wrong step, as later ones depend on it.
        ASSERT_EQ(transition.has_value(), step.expected.has_value())
            << ::testing::PrintToString(transition);
        if (transition) {
            EXPECT_EQ(transition->kind, step.expected->kind);
            // Exact comparison of doubles works because the evidence holds the very value and
            // times that were passed in, with no arithmetic on them.
            EXPECT_EQ(transition->evidence.value, step.expected->value);
            EXPECT_EQ(transition->evidence.since, step.expected->since);
            EXPECT_EQ(transition->at, step.expected->at);
        }
    }
    EXPECT_EQ(detector.isActive(), script.activeAfter);
    EXPECT_EQ(detector.isPending(), script.pendingAfter);
    // current() must give evidence exactly while a finding is active; a run that is still pending
    // has none.
    EXPECT_EQ(detector.current().has_value(), script.activeAfter);
}

// The rows probe the time limits from both sides. A break from 340 to 345 is shorter than the 10 s
// of grace and keeps the run since 310, while one from 330 to 340 reaches it, so the next run
// starts at 350 and begins a finding at 410. A pending run is lost after 70 s of silence (320 to
// 390, limit 60), but an active finding survives 120 s (370 to 490). It ends when the silence
// passes 600 s, as from 380 to 1000, and is then dated back to the last value before it, 380.
const Script scripts[] = {
    {"BeginsAfterSustain", beginning(), true, false},
    {"StillBuildingBeforeSustain",
     {{310, high}, {320, high}, {330, high}, {360, high}},
     false,
     true},
    {"ShortBreakKeepsTheRun",
     {{310, high},
      {320, high},
      {330, high},
      {340, normal},
      {345, high},
      {350, high},
      {360, high},
      {370, high, began(high, 310)}},
     true,
     false},
    {"BreakOfGraceDiscardsTheRun",
     {{310, high},
      {320, high},
      {330, normal},
      {340, normal},
      {350, high},
      {360, high},
      {370, high},
      {380, high},
      {390, high},
      {400, high},
      {410, high, began(high, 350)}},
     true,
     false},
    {"SilenceOverMaximumGapDiscardsTheRun",
     {{310, high},
      {320, high},
      {390, high},
      {400, high},
      {410, high},
      {420, high},
      {430, high},
      {440, high},
      {450, high, began(high, 390)}},
     true,
     false},
    {"ClearsAfterClearTime",
     beginning() +
         std::vector<Step>{
             {380, normal}, {390, normal}, {400, normal}, {410, normal, ended(normal, 310, 410)}},
     false, false},
    {"AnomalousValueRestartsClearing",
     beginning() + std::vector<Step>{{380, normal},
                                     {390, high},
                                     {400, normal},
                                     {420, normal},
                                     {430, normal, ended(normal, 310, 430)}},
     false, false},
    {"ExitNeedsTheDeviationToo",
     // 0.2 still scores 5 against the frozen baseline but lies only 0.1 from it.
     beginning() +
         std::vector<Step>{{380, 0.2}, {390, 0.2}, {400, 0.2}, {410, 0.2, ended(0.2, 310, 410)}},
     false, false},
    {"SilenceOverEndAfterGapEndsWithStoredEvidence",
     beginning() + std::vector<Step>{{380, higher}, {1000, normal, ended(higher, 310, 380)}}, false,
     false},
    {"ValueAfterAnEndingSilenceStartsANewRun",
     beginning() + std::vector<Step>{{1000, high, ended(high, 310, 370)}, {1010, high}}, false,
     true},
    {"SilenceWithinEndAfterGapStaysActive",
     beginning() + std::vector<Step>{{490, high},
                                     {500, normal},
                                     {510, normal},
                                     {520, normal},
                                     {530, normal, ended(normal, 310, 530)}},
     false, false},
    {"ClearingSurvivesASilenceWithinEndAfterGap",
     beginning() + std::vector<Step>{{380, normal}, {480, normal, ended(normal, 310, 480)}}, false,
     false},
};

// The generator turns each script's name into the test's suffix, so a failure names the timeline
// and not just its index.
INSTANTIATE_TEST_SUITE_P(Scripts, AnomalyDetectorScripts, ::testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: - Judging a value

TEST(AnomalyDetectorTests, ExceedingNeedsBothScoreAndDeviation) {
    // With no minimum deviation the score alone decides. A floor of 2 puts the limit on round
    // numbers: (17 - 10) / 2 is exactly 3.5 and counts, while 16.9 gives 3.45 and does not.
    Configuration scoreOnly = Configuration::cpu();
    scoreOnly.minimumDeviation = 0;
    scoreOnly.minimumStandardDeviation = 2;
    const struct {
        const char* name;
        Configuration configuration;
        double level;
        double value;
        bool exceeds;
    } cases[] = {
        // Against a spread of 0 the floor 0.02 applies: 0.20 scores 5 but
        // lies only 0.10 from the baseline.
        {"score without deviation", Configuration::cpu(), 0.1, 0.20, false},
        {"score and deviation", Configuration::cpu(), 0.1, 0.30, true},
        {"deviation exactly at the minimum", Configuration::power(), 10, 15, true},
        {"deviation just below the minimum", Configuration::power(), 10, 14.9, false},
        {"score exactly at enter", scoreOnly, 10, 17, true},
        {"score just below enter", scoreOnly, 10, 16.9, false},
        {"below the baseline, however far", Configuration::cpu(), 0.9, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the power cases the deviation is what decides: with a floor of 0.5, 15 scores 10 and
        // 14.9 still scores 9.8, both far over 3.5, but 14.9 lies only 4.9 from the baseline where
        // 5 is needed.
        AnomalyDetector detector = warmed(c.configuration, c.level);
        detector.update(c.value, 310);
        // One value at 310 cannot be sustained for 60 s, so an exceeding value shows as a pending
        // run and not yet as a finding.
        EXPECT_EQ(detector.isPending(), c.exceeds);
    }
}

TEST(AnomalyDetectorTests, DirectionDecidesWhichSideCounts) {
    const struct {
        Direction direction;
        double value;
        bool begins;
    } cases[] = {
        {Direction::above, 0.9, true},  {Direction::above, 0.1, false},
        {Direction::below, 0.9, false}, {Direction::below, 0.1, true},
        {Direction::both, 0.9, true},   {Direction::both, 0.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.direction) << ", " << c.value);
        Configuration configuration = Configuration::cpu();
        configuration.direction = c.direction;
        // The level 0.5 lies midway between the two test values, so both are 0.4 away and differ
        // only in their side.
        AnomalyDetector detector = warmed(configuration, 0.5);
        std::optional<AnomalyDetector::Transition> transition;
        for (double time = 310; time <= 370; time += 10) {
            // Overwritten in each round, so what remains is the answer to the value at 370. A
            // finding that began earlier would leave nothing here and fail the assertion.
            transition = detector.update(c.value, time);
        }
        ASSERT_EQ(transition.has_value(), c.begins);
        if (transition) {
            // The score is directional: 20 floors away on the side that counts.
            EXPECT_NEAR(transition->evidence.score, 20, 1e-9);
            EXPECT_EQ(transition->evidence.baseline, 0.5);
        }
    }
}

TEST(AnomalyDetectorTests, ScoreIsTheRawZScore) {
    AnomalyDetector detector(Configuration::cpu());
    // Without any value there is no mean to measure from, so the score is absent and not 0.
    EXPECT_EQ(detector.score(0.5), std::nullopt);
    detector.update(0.1, 0);
    // A single value is enough for a score, even though warm-up has barely started: (0.3 - 0.1) /
    // 0.02 is 10. Below the mean the sign is kept, giving -5, unlike the evidence's score, which
    // is turned towards the side that counts.
    EXPECT_NEAR(*detector.score(0.3), 10, 1e-9);
    EXPECT_NEAR(*detector.score(0.0), -5, 1e-9);

    // Without any floor a constant history still gives a defined score.
    Configuration unfloored = Configuration::cpu();
    // Now both the spread and its floor are 0, so a plain division would give 0 / 0, not a number,
    // for a value on the mean. The score must be 0 there and huge but still comparable for a value
    // off it.
    unfloored.minimumStandardDeviation = 0;
    AnomalyDetector constant(unfloored);
    constant.update(2, 0);
    EXPECT_EQ(constant.score(2), 0);
    EXPECT_GT(*constant.score(2.5), 1e300);
}

TEST(AnomalyDetectorTests, BeganEvidenceAgainstTheFrozenBaseline) {
    AnomalyDetector detector = warmed();
    std::optional<AnomalyDetector::Transition> transition;
    for (double time = 310; time <= 370; time += 10) {
        // The values rise from 0.61 to 0.67, so the evidence shows which one it was taken from:
        // the last, which completed the run. The baseline is still exactly 0.1 because none of the
        // run was learned.
        transition = detector.update(0.3 + time / 1000, time);
    }
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->kind, Kind::began);
    // Written as a sum to repeat the rounding of the value fed in at 370; the literal 0.67 need
    // not be the same double.
    EXPECT_EQ(transition->evidence.value, 0.3 + 0.37);
    EXPECT_EQ(transition->evidence.baseline, 0.1);
    EXPECT_NEAR(transition->evidence.score, (0.67 - 0.1) / 0.02, 1e-9);
    EXPECT_EQ(transition->evidence.since, 310);
    EXPECT_EQ(detector.current(), transition->evidence);
    // Two different starts: `since` is the first anomalous value at 310, activeSince() the moment
    // the run had lasted long enough.
    EXPECT_EQ(detector.activeSince(), 370);
}

// MARK: - What the baseline learns

TEST(AnomalyDetectorTests, WarmUpLearnsWithoutJudging) {
    AnomalyDetector detector(Configuration::cpu());
    for (int time = 0; time < 300; time += 10) {
        detector.update(0.1, time);
    }
    // Observed time is 290 s: this value is still learned, however high.
    detector.update(0.9, 300);
    EXPECT_FALSE(detector.isPending());
    // A mean above 0.1 proves that the high value was taken in, not merely left unjudged.
    EXPECT_GT(detector.statistics().mean(), 0.1);
    EXPECT_EQ(detector.statistics().observedDuration(), 300);
    // The next one is judged.
    detector.update(0.9, 310);
    EXPECT_TRUE(detector.isPending());
    EXPECT_EQ(detector.pending().since, 310);
}

TEST(AnomalyDetectorTests, SilenceDuringWarmUpIsNotObservedTime) {
    AnomalyDetector detector(Configuration::cpu());
    for (int time = 0; time <= 100; time += 10) {
        detector.update(0.1, time);
    }
    detector.update(0.9, 400);  // after a silence: not learned
    EXPECT_EQ(detector.statistics().mean(), 0.1);
    EXPECT_EQ(detector.statistics().observedDuration(), 100);
    // The 19 values from 410 to 590 add 190 s to the 100 s observed so far. The first of them
    // counts its 10 s from 400, so the value after the silence did move the clock although it was
    // not learned.
    for (int time = 410; time < 600; time += 10) {
        detector.update(0.1, time);
    }
    detector.update(0.9, 600);  // observed 290 s before it: still learned
    EXPECT_FALSE(detector.isPending());
    detector.update(0.9, 610);
    EXPECT_TRUE(detector.isPending());
}

TEST(AnomalyDetectorTests, BaselineFreezesWhileBuildingAndThroughGrace) {
    AnomalyDetector detector = warmed();
    // A copy, so that the baseline can be compared with its state before the run.
    const EWMAStatistics before = detector.statistics();
    detector.update(high, 310);
    detector.update(high, 320);
    // 0.12 scores 1 and lies 0.02 from the baseline, so it is normal, yet differs enough from 0.1
    // to move the mean if it were learned.
    detector.update(0.12, 330);  // a break: not learned
    EXPECT_EQ(detector.statistics().mean(), before.mean());
    EXPECT_EQ(detector.statistics().observedDuration(), before.observedDuration());
    // The clock follows the values even while the mean stands still. Otherwise the next learned
    // value would count the whole run as observed time.
    EXPECT_EQ(detector.statistics().lastTime(), 330);
    EXPECT_TRUE(detector.isPending());

    detector.update(0.12, 340);  // the break reaches grace: the run goes, this is learned
    EXPECT_FALSE(detector.isPending());
    EXPECT_GT(detector.statistics().mean(), before.mean());
    // Only the 10 s since the frozen clock count as observed.
    EXPECT_EQ(detector.statistics().observedDuration(), before.observedDuration() + 10);
}

TEST(AnomalyDetectorTests, LearningAfterARunDecaysOnlyFromItsLastValue) {
    // Without grace the first normal value after a run discards it and is
    // learned at once; the run's time was skipped, not observed.
    Configuration configuration = Configuration::cpu();
    configuration.grace = 0;
    AnomalyDetector detector = warmed(configuration);
    const EWMAStatistics before = detector.statistics();
    detector.update(high, 310);
    detector.update(high, 320);
    detector.update(0.12, 330);
    EXPECT_FALSE(detector.isPending());
    EXPECT_EQ(detector.statistics().observedDuration(), before.observedDuration() + 10);
    // Builds the expected statistics by hand: advance() moves the clock to 320 without learning,
    // so the update at 330 lets old values fade for 10 s and not for the 30 s since 300. Comparing
    // the whole object also covers the spread.
    EWMAStatistics expected = before;
    expected.advance(320);
    expected.update(0.12, 330);
    EXPECT_EQ(detector.statistics(), expected);
}

TEST(AnomalyDetectorTests, BaselineAdaptsAfterALongFinding) {
    AnomalyDetector detector = warmed();
    std::optional<AnomalyDetector::Transition> ended;
    double time = 310;
    for (; time < 2170; time += 10) {
        // The finding begins at 370 and must stay silent at each other step up to 2160, the last
        // one before 370 + 1800.
        ASSERT_EQ(detector.update(high, time).has_value(), time == 370);
    }
    ASSERT_EQ(detector.activeSince(), 370);
    EXPECT_EQ(detector.statistics().mean(), 0.1);

    // From 1800 s after the start on, the new level is learned ...
    detector.update(high, time);
    EXPECT_GT(detector.statistics().mean(), 0.1);
    // The evidence of an active finding follows the baseline as it moves; it is not fixed at the
    // value from the start.
    EXPECT_EQ(detector.current()->baseline, detector.statistics().mean());

    // ... until the level no longer stands out from the moved baseline.
    for (time += 10; !ended && time < 2170 + 3600; time += 10) {
        ended = detector.update(high, time);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->kind, Kind::ended);
    // The value is still the high one: the finding ends because the baseline has come up to it,
    // not because the load has gone down.
    EXPECT_EQ(ended->evidence.value, high);
    EXPECT_EQ(ended->evidence.since, 310);
    EXPECT_GT(ended->evidence.baseline, 0.1);
    EXPECT_EQ(ended->evidence.baseline, detector.statistics().mean());
}

TEST(AnomalyDetectorTests, SilenceWhileActiveMovesOnlyTheClock) {
    AnomalyDetector detector = active();
    ASSERT_TRUE(detector.isActive());
    const EWMAStatistics before = detector.statistics();

    // From 370 to 490 is over the 60 s that count as a gap but within the 600 s that end a
    // finding, so neither the mean nor the observed time may change.
    EXPECT_EQ(detector.update(high, 490), std::nullopt);  // 120 s of silence
    EXPECT_TRUE(detector.isActive());
    EXPECT_EQ(detector.statistics().mean(), before.mean());
    EXPECT_EQ(detector.statistics().observedDuration(), before.observedDuration());
    EXPECT_EQ(detector.statistics().lastTime(), 490);
    EXPECT_EQ(detector.current()->since, 310);
}

TEST(AnomalyDetectorTests, ValueAfterAnEndingSilenceIsNotLearned) {
    AnomalyDetector detector = active();
    const EWMAStatistics before = detector.statistics();
    // A normal value, 630 s after the last one. It would be worth learning, but the time before it
    // was not observed, so it ends the finding and moves the clock and does nothing else.
    const auto transition = detector.update(0.12, 1000);
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->kind, Kind::ended);
    EXPECT_EQ(transition->at, 370);
    EXPECT_EQ(detector.statistics().mean(), before.mean());
    EXPECT_EQ(detector.statistics().observedDuration(), before.observedDuration());
    // The ending is dated 370, yet the detector's own clock stands at 1000, so a later value has
    // to come after that.
    EXPECT_EQ(detector.lastTime(), 1000);
    EXPECT_EQ(detector.activeSince(), std::nullopt);
    EXPECT_EQ(detector.clearingSince(), std::nullopt);
}

// With no sustain a value could both end a finding (after a long silence) and
// begin the next; the end must not be lost, so the new finding waits for the
// following value.
TEST(AnomalyDetectorTests, EndingSilenceIsReportedEvenWithoutSustain) {
    Configuration configuration = Configuration::cpu();
    configuration.sustain = 0;
    AnomalyDetector detector = warmed(configuration);
    // A run of 0 s is already long enough, so the first anomalous value begins a finding by
    // itself.
    const auto first = detector.update(high, 310);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::began);

    const auto second = detector.update(high, 1000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, Kind::ended);
    EXPECT_EQ(second->at, 310);
    EXPECT_FALSE(detector.isActive());
    // The value that ended the old finding is kept as the start of a new run, which is why the
    // third transition reports 1000 and not 1010 as its `since`.
    EXPECT_EQ(detector.pending().since, 1000);

    const auto third = detector.update(high, 1010);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->kind, Kind::began);
    EXPECT_EQ(third->evidence.since, 1000);
}

// MARK: - Bad input and reset

TEST(AnomalyDetectorTests, BadValuesAndTimesChangeNothing) {
    // Three detectors in different states: still warming up, building a run with a break under
    // way, and active with clearing under way. Bad input must leave the counters of each of them
    // alone.
    AnomalyDetector warming(Configuration::cpu());
    warming.update(0.1, 0);
    AnomalyDetector building = warmed();
    building.update(high, 310);
    building.update(normal, 320);
    AnomalyDetector clearing = active();
    clearing.update(normal, 380);
    ASSERT_TRUE(building.isPending());
    ASSERT_TRUE(building.pending().breakSince);
    ASSERT_TRUE(clearing.isActive());
    ASSERT_TRUE(clearing.clearingSince());

    for (AnomalyDetector* detector : {&warming, &building, &clearing}) {
        const AnomalyDetector before = *detector;
        const double last = *before.lastTime();
        // The bad times are equal to the last one, before it, or not finite. They are paired with
        // a high value that would otherwise have an effect, and the bad values with a time that
        // would be accepted.
        const struct {
            double value;
            double time;
        } cases[] = {{nan, last + 10}, {inf, last + 10}, {-inf, last + 10},
                     {high, last},     {high, last - 1}, {high, -1e9},
                     {high, nan},      {high, inf},      {high, -inf}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.value << " at " << c.time);
            EXPECT_EQ(detector->update(c.value, c.time), std::nullopt);
            // Compares the whole detector after each case, so a case that leaks state is caught
            // before the next one runs.
            EXPECT_EQ(*detector, before);
        }
    }
}

TEST(AnomalyDetectorTests, ResetGoesBackToWarmingUp) {
    Configuration configuration = Configuration::fans();
    AnomalyDetector detector = warmed(configuration, 2000);
    for (double time = 310; time <= 400; time += 10) {
        // 6000 lies 4000 above the baseline, a score of 40 with the floor of 100. With the 30 s
        // that fans need, the finding begins at 340 and is active well before the reset.
        detector.update(6000, time);
    }
    ASSERT_TRUE(detector.isActive());
    detector.reset();
    // Equal to a new detector with the same configuration: the baseline and the finding go, the
    // settings stay.
    EXPECT_EQ(detector, AnomalyDetector(configuration));
    EXPECT_EQ(detector.statistics().halfLife(), 1800);
    // Learning again, from an earlier time.
    detector.update(6000, 5);
    EXPECT_FALSE(detector.isPending());
    // The time 5 is accepted although 400 had been reached, so the reset cleared the clock too. As
    // the first value of an empty history, 6000 becomes the mean outright.
    EXPECT_EQ(detector.statistics().mean(), 6000);
}

}  // namespace
}  // namespace quillmere
