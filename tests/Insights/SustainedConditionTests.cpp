/*
 * Feeds timed true and false samples to a SustainedCondition and checks when it turns on, when it
 * turns off and which time each reported transition carries. The table of scripts drives one
 * parameterized test: a fresh condition is built from the script's settings, the steps go through
 * update in order, and the final flags are compared. The separate tests after the table look at
 * the recorded run, at reset and at samples whose time does not advance. Order matters throughout,
 * because a condition measures each sample against the ones before it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "Insights/InsightGap.h"
#include "Insights/SustainedCondition.h"

namespace quillmere {

// GoogleTest finds this overload through argument-dependent lookup, so it has to sit in the
// namespace of SustainedCondition. Moved into the unnamed namespace below, it would no longer be
// found for this type.
void PrintTo(const SustainedCondition::Transition& transition, std::ostream* out) {
    *out << (transition.kind == SustainedCondition::Transition::Kind::began ? "began(since: "
                                                                            : "ended(at: ")
         << transition.time << ")";
}

namespace {

using Transition = SustainedCondition::Transition;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A script names just the values it changes. Designated initializers must follow the declaration
// order, so reordering these fields breaks the scripts that set several of them.
struct Settings {
    double sustain = 30;
    double clear = 10;
    double grace = 10;
    // Bounds a silence while a run is building: with the default, samples 60 apart keep the run,
    // while samples 61 apart make the later one the start of a new run.
    double maximumGap = InsightGap::maximum;
    // Bounds a silence while the condition is on: 600 between samples leaves it on, 700 ends it.
    double endAfterGap = InsightGap::endAfter;
};

struct Step {
    double time;
    bool condition;
    // The default lets a quiet step be written as just a time and a value, and the test still
    // checks that update returned nothing.
    std::optional<Transition> expected = std::nullopt;
};

struct Script {
    // Doubles as the generated test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    Settings settings;
    std::vector<Step> steps;
    bool onAfter;
    bool pendingAfter;
};

// The constructor takes five doubles in a row, so a swapped pair would still compile. Keeping the
// call in one place means the order has to be right once.
SustainedCondition makeCondition(const Settings& s) {
    return SustainedCondition(s.sustain, s.clear, s.grace, s.maximumGap, s.endAfterGap);
}

// Takes the start of the run, not the time of the sample that completes it: a run from 0 that
// reaches a sustain of 30 reports 0.
Transition began(double since) {
    return Transition::began(since);
}
// Takes the sample that completes the clear time, or, after a silence that is too long, the last
// sample before that silence.
Transition ended(double at) {
    return Transition::ended(at);
}

void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

class SustainedConditionScripts : public ::testing::TestWithParam<Script> {};

TEST_P(SustainedConditionScripts, Transitions) {
    const Script& script = GetParam();
    SustainedCondition condition = makeCondition(script.settings);
    for (const Step& step : script.steps) {
        SCOPED_TRACE(::testing::Message()
                     << (step.condition ? "true" : "false") << " at " << step.time);
        // A mismatch does not stop the script, so later steps still run and show how far the state
        // has drifted. For example, false samples at 10 and 20 fill a grace of 10 and discard the
        // run from 0, so the true sample at 30 starts over and the transition is due at 60.
        EXPECT_EQ(condition.update(step.condition, step.time), step.expected);
    }
    EXPECT_EQ(condition.isOn(), script.onAfter);
    EXPECT_EQ(condition.isPending(), script.pendingAfter);
}

// Every script lists each sample; a step without a transition expects none.
const Script scripts[] = {
    // Beginning.
    {"BeginsOnceTheRunHasLastedSustain",
     {},
     {{0, true}, {10, true}, {20, true}, {30, true, began(0)}, {40, true}},
     true,
     false},
    {"ZeroSustainBeginsAtTheFirstTrueSample", {.sustain = 0}, {{5, true, began(5)}}, true, false},
    {"FalseSamplesAloneDoNothing", {}, {{0, false}, {10, false}, {100, false}}, false, false},
    // Grace.
    {"ShortBreakKeepsTheRun",
     {},
     {{0, true}, {10, true}, {20, false}, {25, true}, {30, true, began(0)}},
     true,
     false},
    {"BreakOfGraceDiscardsTheRun",
     {},
     {{0, true},
      {10, false},
      {20, false},
      {30, true},
      {40, true},
      {50, true},
      {60, true, began(30)}},
     true,
     false},
    {"TrueSampleClosesTheBreak",
     // The break at 20 is forgotten by the true sample at 25, so the false
     // samples at 28 and 35 start a new break that is still short at 35.
     {.sustain = 40},
     {{0, true}, {20, false}, {25, true}, {28, false}, {35, false}, {40, true, began(0)}},
     true,
     false},
    // Clearing.
    {"EndsAfterClearOfFalseSamples",
     {.sustain = 0},
     {{90, true, began(90)},
      {100, false},
      {105, false},
      {108, true},
      {110, false},
      {120, false, ended(120)}},
     false,
     false},
    {"AfterEndingANewRunStartsFresh",
     {},
     {{0, true},
      {30, true, began(0)},
      {40, false},
      {50, false, ended(50)},
      {60, true},
      {80, true},
      {90, true, began(60)}},
     true,
     false},
    {"FalseStretchLongerThanGraceWhileOnNeedsClear",
     {.sustain = 0, .clear = 50, .grace = 5},
     {{0, true, began(0)}, {10, false}, {20, false}, {50, false}, {60, false, ended(60)}},
     false,
     false},
    // Silences while building.
    {"SilenceOverMaximumGapDiscardsABuildingRun",
     {},
     {{0, true}, {61, true}, {81, true}, {91, true, began(61)}},
     true,
     false},
    {"SilenceOfExactlyMaximumGapKeepsTheRun",
     {.sustain = 60},
     {{0, true}, {60, true, began(0)}},
     true,
     false},
    {"SilenceOverMaximumGapAlsoDropsABreak",
     // A long grace would keep the run; the silence does not.
     {.grace = 100},
     {{0, true}, {10, false}, {80, false}},
     false,
     false},
    {"LongSilenceWhileOffIsOnlyADiscard",
     {.sustain = 0},
     {{0, false}, {700, true, began(700)}},
     true,
     false},
    // Silences while on.
    {"SilenceWithinEndAfterGapStaysOn",
     {.sustain = 0, .clear = 30},
     {{100, true, began(100)}, {220, true}, {230, false}},
     true,
     false},
    {"SilenceWithinEndAfterGapKeepsTheFalseStretch",
     {.sustain = 0, .clear = 30},
     {{100, true, began(100)}, {110, false}, {230, false, ended(230)}},
     false,
     false},
    {"SilenceOfExactlyEndAfterGapStaysOn",
     {.sustain = 0},
     {{100, true, began(100)}, {700, true}},
     true,
     false},
    {"SilenceOverEndAfterGapEndsAtTheLastSample",
     {},
     {{0, true},
      {30, true, began(0)},
      {100, true},
      {800, true, ended(100)},
      {810, true},
      {820, true},
      {830, true, began(800)}},
     true,
     false},
    {"SampleAfterAnEndingSilenceNeverAlsoBegins",
     {.sustain = 0},
     {{100, true, began(100)}, {800, true, ended(100)}, {801, true, began(800)}},
     true,
     false},
    {"FalseSampleAfterAnEndingSilenceStartsNothing",
     {.sustain = 0},
     {{100, true, began(100)}, {800, false, ended(100)}, {810, false}},
     false,
     false},
};

// The generator turns the script's name into the test's name, so a single script can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Scripts, SustainedConditionScripts, ::testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SustainedConditionTests, EndingSilenceLeavesATrueSamplePending) {
    SustainedCondition condition = makeCondition({});
    // The condition turns on at 30. The step from 30 to 100 is longer than the maximum gap, but
    // that limit does not end a condition that is already on.
    for (const double time : {0.0, 10.0, 20.0, 30.0, 100.0}) {
        condition.update(true, time);
    }
    ASSERT_TRUE(condition.isOn());
    EXPECT_EQ(condition.update(true, 800), ended(100));
    EXPECT_FALSE(condition.isOn());
    EXPECT_TRUE(condition.isPending());
    // The sample that reveals the silence also opens the next run, so the new run starts at 800
    // and not at 100.
    EXPECT_EQ(condition.run().since, 800);
    EXPECT_EQ(condition.falseSince(), std::nullopt);
}

TEST(SustainedConditionTests, TimesThatDoNotAdvanceChangeNothing) {
    // One condition in each state: building with a break, on while clearing.
    SustainedCondition building = makeCondition({});
    building.update(true, 0);
    // Opens a break of length zero, still under the grace of 10, so the run from 0 stays pending.
    building.update(false, 10);
    // With no sustain time the first true sample turns it on, and the false sample at 10 then
    // starts the clearing.
    SustainedCondition clearing = makeCondition({.sustain = 0});
    clearing.update(true, 0);
    clearing.update(false, 10);
    ASSERT_TRUE(building.isPending());
    ASSERT_TRUE(clearing.isOn());

    for (SustainedCondition* condition : {&building, &clearing}) {
        const SustainedCondition before = *condition;
        // Covers a repeated time, earlier times and values that are not finite. Positive infinity
        // lies ahead of 10 yet must be refused too, since no later time could advance past it.
        for (const double time : {10.0, 9.0, -100.0, nan, inf, -inf}) {
            for (const bool value : {true, false}) {
                SCOPED_TRACE(::testing::Message() << value << " at " << time);
                EXPECT_EQ(condition->update(value, time), std::nullopt);
                EXPECT_EQ(*condition, before);
            }
        }
    }
}

TEST(SustainedConditionTests, PendingOnlyWhileBuilding) {
    SustainedCondition condition = makeCondition({});
    EXPECT_FALSE(condition.isPending());
    condition.update(true, 0);
    EXPECT_TRUE(condition.isPending());
    condition.update(false, 5);
    EXPECT_TRUE(condition.isPending());
    // Closes the break after 5, within the grace, so the run still counts from 0 and is complete
    // at 30.
    condition.update(true, 10);
    condition.update(true, 30);
    ASSERT_TRUE(condition.isOn());
    // The run stays recorded while on, but nothing is pending then.
    EXPECT_EQ(condition.run().since, 0);
    EXPECT_FALSE(condition.isPending());
}

TEST(SustainedConditionTests, ResetForgetsStateAndKeepsSettings) {
    // Each value differs from the defaults in Settings, so a reset that fell back to those would
    // not go unnoticed by the checks below.
    const Settings settings{
        .sustain = 0, .clear = 5, .grace = 3, .maximumGap = 7, .endAfterGap = 9};
    SustainedCondition condition = makeCondition(settings);
    condition.update(true, 100);
    // Adds an open false stretch, shorter than the clear time of 5, so reset has more to forget
    // than the on state.
    condition.update(false, 101);
    ASSERT_TRUE(condition.isOn());
    condition.reset();
    EXPECT_EQ(condition, makeCondition(settings));
    // An earlier time than before the reset is taken again.
    EXPECT_EQ(condition.update(true, 50), began(50));
}

}  // namespace
}  // namespace quillmere
