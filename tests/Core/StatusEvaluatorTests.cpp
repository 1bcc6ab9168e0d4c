/*
 * Checks how a measured value becomes one of four status levels. Thresholds map a single value to
 * a level without memory; the evaluator adds memory, so a level rises after a sustained streak of
 * worse samples and falls once a value clears a hysteresis margin. Most of the evaluator's rules
 * are written as tables of values with the level expected after each one, run through a fresh
 * evaluator. The last tests look at the pending streak itself.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "Core/StatusEvaluator.h"
#include "Core/StatusLevel.h"
#include "Core/Thresholds.h"

namespace quillmere {

// GoogleTest finds this by the namespace of its argument, so it has to stay outside the unnamed
// namespace below. The names are indexed by raw value and must keep the order of the levels.
void PrintTo(StatusLevel level, std::ostream* out) {
    constexpr const char* names[] = {"normal", "elevated", "high", "critical"};
    *out << names[rawValue(level)];
}

namespace {

using enum StatusLevel;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(StatusLevelTests, RawValuesAndOrder) {
    ASSERT_EQ(allStatusLevels.size(), 4u);
    for (std::size_t i = 0; i < allStatusLevels.size(); ++i) {
        // Raw values must run from 0 without gaps, as the name table above and the conversion back
        // both rely on it.
        EXPECT_EQ(rawValue(allStatusLevels[i]), static_cast<int>(i));
        EXPECT_EQ(statusLevelFromRawValue(static_cast<int>(i)), allStatusLevels[i]);
        if (i > 0) {
            EXPECT_LT(allStatusLevels[i - 1], allStatusLevels[i]);
        }
    }
    EXPECT_EQ(statusLevelFromRawValue(-1), std::nullopt);
    EXPECT_EQ(statusLevelFromRawValue(4), std::nullopt);
    // std::max compares with operator<, so the more severe level wins, which makes it handy for
    // combining levels.
    EXPECT_EQ(std::max(elevated, critical), critical);
}

TEST(ThresholdsTests, Presets) {
    EXPECT_EQ(Thresholds::cpuLoad,
              Thresholds(0.70f, 0.85f, 0.95f, Thresholds::Direction::rising, 0.05f, 3));
    EXPECT_EQ(Thresholds::batteryCharge,
              Thresholds(0.20f, 0.10f, 0.05f, Thresholds::Direction::falling, 0.02f, 1));
}

TEST(ThresholdsTests, SustainIsAtLeastOne) {
    // The smallest int shows that the lower limit is applied without arithmetic that could
    // overflow, such as negating the value.
    for (const int sustain : {0, -5, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(
            Thresholds(0.7f, 0.85f, 0.95f, Thresholds::Direction::rising, 0.05f, sustain).sustain(),
            1);
    }
    EXPECT_EQ(Thresholds(0.7f, 0.85f, 0.95f, Thresholds::Direction::rising, 0.05f, 4).sustain(), 4);
}

struct LevelCase {
    float value;
    StatusLevel level;
};

// A threshold belongs to the level it opens: 0.70 is already elevated and 0.6999 is not. NaN
// counts as normal, so a broken reading does not raise an alarm.
TEST(ThresholdsTests, RisingLevels) {
    const std::vector<LevelCase> cases = {
        {0.0f, normal},    {0.6999f, normal}, {0.70f, elevated}, {0.8499f, elevated}, {0.85f, high},
        {0.95f, critical}, {1.5f, critical},  {inf, critical},   {-inf, normal},      {nan, normal},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(Thresholds::cpuLoad.level(c.value), c.level) << c.value;
    }
}

TEST(ThresholdsTests, FallingLevels) {
    const std::vector<LevelCase> cases = {
        {1.0f, normal},    {0.21f, normal},  {0.20f, elevated}, {0.15f, elevated}, {0.10f, high},
        {0.05f, critical}, {0.0f, critical}, {-inf, critical},  {inf, normal},     {nan, normal},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(Thresholds::batteryCharge.level(c.value), c.level) << c.value;
    }
}

// A run of values through a fresh evaluator and the level after each.
struct LevelRun {
    const char* name;
    Thresholds thresholds;
    std::vector<std::optional<float>> values;
    std::vector<StatusLevel> levels;
};

void PrintTo(const LevelRun& run, std::ostream* out) {
    *out << run.name;
}

class StatusEvaluatorRuns : public ::testing::TestWithParam<LevelRun> {};

TEST_P(StatusEvaluatorRuns, LevelAfterEachValue) {
    const LevelRun& run = GetParam();
    // Stops the test before the loop indexes levels with a position taken from values.
    ASSERT_EQ(run.values.size(), run.levels.size());
    StatusEvaluator evaluator(run.thresholds);
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        const StatusLevel level = evaluator.evaluate(run.values[i]);
        EXPECT_EQ(level, run.levels[i]) << "after value " << i;
        // The returned level and the stored one must agree after each step, including steps that
        // change nothing.
        EXPECT_EQ(evaluator.level(), level);
    }
}

const Thresholds cpu = Thresholds::cpuLoad;
const Thresholds battery = Thresholds::batteryCharge;

// Rising takes three samples in a row that are worse than the current level, and then goes to the
// mildest of them: 0.96, 0.86, 0.72 ends at elevated. A sample at or below the current level
// breaks the streak. Falling takes one sample but is judged with thresholds lowered by 0.05: from
// high, 0.82 stays because it is above 0.80, while 0.79 drops to elevated. From critical the limit
// is 0.90, so 0.91 stays and 0.88 falls to high. An absent value or NaN skips the margin and goes
// straight to normal.
INSTANTIATE_TEST_SUITE_P(
    CpuLoad, StatusEvaluatorRuns,
    ::testing::Values(
        LevelRun{"risesAfterSustainedSamples", cpu, {0.90f, 0.90f, 0.90f}, {normal, normal, high}},
        LevelRun{"streakRisesToItsMildestSample",
                 cpu,
                 {0.96f, 0.86f, 0.72f},
                 {normal, normal, elevated}},
        LevelRun{"mildestSampleCountsWhereverItIs",
                 cpu,
                 {0.72f, 0.96f, 0.96f},
                 {normal, normal, elevated}},
        LevelRun{"streakBrokenByABetterSample",
                 cpu,
                 {0.90f, 0.90f, 0.50f, 0.90f},
                 {normal, normal, normal, normal}},
        LevelRun{"streakBrokenBySampleAtCurrentLevel",
                 cpu,
                 {0.75f, 0.75f, 0.75f, 0.96f, 0.72f, 0.96f, 0.96f},
                 {normal, normal, elevated, elevated, elevated, elevated, elevated}},
        LevelRun{"nextStreakStartsFromItsOwnFirstSample",
                 cpu,
                 {0.72f, 0.72f, 0.72f, 0.96f, 0.96f, 0.96f},
                 {normal, normal, elevated, elevated, elevated, critical}},
        LevelRun{"fromHighStaysWithinHysteresis",
                 cpu,
                 {0.90f, 0.90f, 0.90f, 0.82f},
                 {normal, normal, high, high}},
        LevelRun{"fromHighFallsToTheShiftedLevel",
                 cpu,
                 {0.90f, 0.90f, 0.90f, 0.79f},
                 {normal, normal, high, elevated}},
        LevelRun{"fromHighFallsSeveralSteps",
                 cpu,
                 {0.90f, 0.90f, 0.90f, 0.30f},
                 {normal, normal, high, normal}},
        LevelRun{"fromCriticalStaysWithinHysteresis",
                 cpu,
                 {0.96f, 0.96f, 0.96f, 0.91f},
                 {normal, normal, critical, critical}},
        LevelRun{"fromCriticalFallsOneStep",
                 cpu,
                 {0.96f, 0.96f, 0.96f, 0.88f},
                 {normal, normal, critical, high}},
        LevelRun{"absentDropsToNormalAndRestartsTheStreak",
                 cpu,
                 {0.96f, 0.96f, 0.96f, std::nullopt, 0.96f, 0.96f, 0.96f},
                 {normal, normal, critical, normal, normal, normal, critical}},
        LevelRun{"nanDropsToNormalAndRestartsTheStreak",
                 cpu,
                 {0.90f, 0.90f, nan, 0.90f, 0.90f, 0.90f},
                 {normal, normal, normal, normal, normal, high}},
        LevelRun{"infinityIsCritical", cpu, {inf, inf, inf}, {normal, normal, critical}}),
    [](const auto& info) { return std::string(info.param.name); });

// This preset sustains for one sample, so a single low value is enough. Charge is worse when
// lower, so the 0.02 margin is added to the thresholds: from elevated, 0.21 stays because it is
// under 0.22, and 0.23 returns to normal. From critical, 0.11 is above the shifted 0.07 but under
// the shifted 0.12, which makes it high.
INSTANTIATE_TEST_SUITE_P(
    BatteryCharge, StatusEvaluatorRuns,
    ::testing::Values(
        LevelRun{"elevatedAtOnce", battery, {0.15f}, {elevated}},
        LevelRun{"criticalAtOnce", battery, {0.04f}, {critical}},
        LevelRun{
            "fromElevatedStaysWithinHysteresis", battery, {0.15f, 0.21f}, {elevated, elevated}},
        LevelRun{"fromElevatedFallsBackToNormal", battery, {0.15f, 0.23f}, {elevated, normal}},
        LevelRun{"fromCriticalFallsToTheShiftedLevel",
                 battery,
                 {0.04f, 0.11f, 0.5f},
                 {critical, high, normal}}),
    [](const auto& info) { return std::string(info.param.name); });

// Built with 0 and -3, both behave like a sustain of 1: the first 0.90 already gives high, and in
// the second run 0.96 then gives critical at once.
INSTANTIATE_TEST_SUITE_P(
    Sustain, StatusEvaluatorRuns,
    ::testing::Values(
        LevelRun{"zeroBehavesAsOne",
                 Thresholds(0.70f, 0.85f, 0.95f, Thresholds::Direction::rising, 0.05f, 0),
                 {0.90f},
                 {high}},
        LevelRun{"negativeBehavesAsOne",
                 Thresholds(0.70f, 0.85f, 0.95f, Thresholds::Direction::rising, 0.05f, -3),
                 {0.90f, 0.96f},
                 {high, critical}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusEvaluatorTests, StartsAtNormalWithNothingPending) {
    const StatusEvaluator evaluator(Thresholds::cpuLoad);
    EXPECT_EQ(evaluator.level(), normal);
    // With nothing pending the level reads as normal, so the count is what tells whether a streak
    // is under way.
    EXPECT_EQ(evaluator.pendingLevel(), normal);
    EXPECT_EQ(evaluator.pendingCount(), 0);
    EXPECT_EQ(evaluator.thresholds(), Thresholds::cpuLoad);
}

TEST(StatusEvaluatorTests, PendingStateFollowsTheStreak) {
    StatusEvaluator evaluator(Thresholds::cpuLoad);
    evaluator.evaluate(0.96f);
    EXPECT_EQ(evaluator.pendingLevel(), critical);
    EXPECT_EQ(evaluator.pendingCount(), 1);
    evaluator.evaluate(0.86f);
    // The milder sample lengthens the streak and also lowers its target from critical to high. A
    // third sample of at least 0.85 would now raise the level to high.
    EXPECT_EQ(evaluator.pendingLevel(), high);
    EXPECT_EQ(evaluator.pendingCount(), 2);
    // A sample that is not worse clears the count but leaves the level the
    // broken streak would have reached.
    evaluator.evaluate(0.10f);
    EXPECT_EQ(evaluator.pendingCount(), 0);
    EXPECT_EQ(evaluator.pendingLevel(), high);
}

TEST(StatusEvaluatorTests, ResetForgetsLevelAndStreak) {
    StatusEvaluator evaluator(Thresholds::cpuLoad);
    for (int i = 0; i < 3; ++i) {
        evaluator.evaluate(0.96f);
    }
    // One sample past the rise, so reset is tried on an evaluator that has settled at critical,
    // not one that has just changed.
    evaluator.evaluate(0.99f);
    ASSERT_EQ(evaluator.level(), critical);
    evaluator.reset();
    EXPECT_EQ(evaluator, StatusEvaluator(Thresholds::cpuLoad));
}

TEST(StatusEvaluatorTests, AbsentValueClearsAPendingStreak) {
    StatusEvaluator evaluator(Thresholds::cpuLoad);
    evaluator.evaluate(0.96f);
    evaluator.evaluate(0.96f);
    // Two of the three samples needed have passed, so the level was still normal before this call.
    // The returned level alone could not show that the streak is gone, hence the comparison with a
    // fresh evaluator.
    EXPECT_EQ(evaluator.evaluate(std::nullopt), normal);
    EXPECT_EQ(evaluator, StatusEvaluator(Thresholds::cpuLoad));
}

}  // namespace
}  // namespace quillmere
