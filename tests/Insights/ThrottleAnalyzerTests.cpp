/*
 * Checks how a ThrottleAnalyzer classifies single observations, learns a reference frequency
 * ratio, and moves between its four states over time. Classification compares the cluster's ratio
 * with the reference, and update then requires the classified state to last before it becomes the
 * current one. Small builders create the observations; the scripted sequences feed them in time
 * order to one analyzer per script and compare the transition and the state after each step. The
 * closing tests look at the evidence carried by transitions, at pending runs and at times that do
 * not advance. Since learning shifts the classification, the scripts use observations that leave
 * the reference at 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Insights/ThrottleAnalyzer.h"

namespace quillmere {
namespace {

using State = ThrottleAnalyzer::State;
using Observation = ThrottleAnalyzer::Observation;
using Transition = ThrottleAnalyzer::Transition;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The expected times in the scripts rest on this configuration: a rise takes 30 s, a fall 10 s,
// and the slowdown limit is 0.85 of the reference.
ThrottleAnalyzer makeAnalyzer() {
    return ThrottleAnalyzer(ThrottleAnalyzer::Configuration::standard());
}

// A busy cluster at `ratio` of its maximum frequency, nothing constrained.
Observation loaded(double time, double ratio) {
    Observation observation;
    observation.time = time;
    observation.performanceFrequencyRatio = ratio;
    // High enough to count as loaded; the cases below show that 0.3 is not.
    observation.performanceActive = 0.9;
    return observation;
}

// What the scripted sequences are made of. With nothing learned the
// reference is 1, and none of these teaches the analyzer anything.
enum class Seen {
    calm,       // an idle cluster, nothing reported
    pressure,   // thermal pressure, the cluster at full speed
    throttled,  // thermal pressure, the cluster at half speed
    lowPower,   // Low Power Mode, the cluster at half speed
};

Observation observe(Seen seen, double time) {
    Observation observation;
    observation.time = time;
    // Only calm keeps this value. The other cases assign a whole new observation from loaded,
    // which is also why they pass the time again.
    observation.gpuThermalLimited = 0;
    switch (seen) {
        case Seen::calm:
            // The low activity matters more than the ratio here: a cluster this idle neither
            // counts as slowed nor teaches a reference.
            observation.performanceFrequencyRatio = 0.3;
            observation.performanceActive = 0.1;
            break;
        case Seen::pressure:
            // 0.95 is above 0.85 of the reference 1, so thermal pressure is reported without a
            // slowdown and this classifies as thermalPressureOnly.
            observation = loaded(time, 0.95);
            observation.thermalLimited = true;
            break;
        case Seen::throttled:
            // 0.5 is below 0.85 and the cluster is loaded, so together with thermal pressure this
            // classifies as throttling.
            observation = loaded(time, 0.5);
            observation.thermalLimited = true;
            break;
        case Seen::lowPower:
            // The same slowdown without thermal pressure classifies as powerLimited. Being
            // constrained, it does not lower or set the reference.
            observation = loaded(time, 0.5);
            observation.lowPowerMode = true;
            break;
    }
    return observation;
}

// --- Classification of one observation ---

struct ClassificationCase {
    std::string name;
    Observation observation;
    State expected;
};

// Works on its own copy, so each table entry can state a base observation and the one or two
// fields that differ. The plain function pointer accepts only lambdas without captures.
Observation with(Observation observation, void (*change)(Observation&)) {
    change(observation);
    return observation;
}

// The cases sit in pairs around the limits. The frequency limit is exclusive, so a ratio of
// exactly 0.85 is not a slowdown, while the GPU limit is inclusive, so exactly 0.05 is enough.
TEST(ThrottleClassificationTests, ClassifiesAgainstTheReference) {
    const std::vector<ClassificationCase> cases = {
        {"thermal pressure and a loaded cluster below 0.85 of the reference",
         with(loaded(0, 0.84), [](Observation& o) { o.thermalLimited = true; }), State::throttling},
        {"thermal pressure and a loaded cluster at exactly 0.85",
         with(loaded(0, 0.85), [](Observation& o) { o.thermalLimited = true; }),
         State::thermalPressureOnly},
        {"thermal pressure and a GPU limited exactly 5 % of the time",
         with(loaded(0, 1.0),
              [](Observation& o) {
                  o.thermalLimited = true;
                  // The cluster runs at full speed here, so the GPU share alone has to carry the
                  // result.
                  o.gpuThermalLimited = 0.05;
              }),
         State::throttling},
        {"thermal pressure and a GPU limited 4.9 % of the time",
         with(loaded(0, 1.0),
              [](Observation& o) {
                  o.thermalLimited = true;
                  o.gpuThermalLimited = 0.049;
              }),
         State::thermalPressureOnly},
        {"thermal pressure and a slow cluster that is not loaded",
         with(loaded(0, 0.1),
              [](Observation& o) {
                  o.thermalLimited = true;
                  // A ratio of 0.1 would be a clear slowdown under load. An idle cluster clocks
                  // down by itself, so its ratio proves nothing.
                  o.performanceActive = 0.3;
              }),
         State::thermalPressureOnly},
        {"thermal pressure and a slow cluster of unknown load",
         with(loaded(0, 0.1),
              [](Observation& o) {
                  o.thermalLimited = true;
                  // With the standard threshold an unknown load is treated like an idle cluster,
                  // not like a busy one.
                  o.performanceActive.reset();
              }),
         State::thermalPressureOnly},
        {"thermal pressure and no frequency known",
         with(loaded(0, 0.1),
              [](Observation& o) {
                  o.thermalLimited = true;
                  o.performanceFrequencyRatio.reset();
              }),
         State::thermalPressureOnly},
        {"thermal pressure and a ratio that is not a number",
         with(loaded(0, nan), [](Observation& o) { o.thermalLimited = true; }),
         State::thermalPressureOnly},
        {"Low Power Mode and a slowed cluster",
         with(loaded(0, 0.5), [](Observation& o) { o.lowPowerMode = true; }), State::powerLimited},
        {"Low Power Mode and an idle cluster",
         with(loaded(0, 0.5),
              [](Observation& o) {
                  o.lowPowerMode = true;
                  // Low Power Mode needs the same proof of load as thermal pressure does; without
                  // it the state stays none.
                  o.performanceActive = 0.1;
              }),
         State::none},
        {"no thermal pressure and no Low Power Mode, whatever the readings",
         with(loaded(0, 0.1), [](Observation& o) { o.gpuThermalLimited = 1; }), State::none},
        {"thermal pressure outranks Low Power Mode",
         with(loaded(0, 0.5),
              [](Observation& o) {
                  o.thermalLimited = true;
                  o.lowPowerMode = true;
              }),
         State::throttling},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new analyzer for each case keeps the reference at 1, so the cases do not depend on
        // their order.
        EXPECT_EQ(makeAnalyzer().classify(test.observation), test.expected);
    }
}

TEST(ThrottleClassificationTests, AnyLoadCountsWhenTheThresholdIsZero) {
    auto configuration = ThrottleAnalyzer::Configuration::standard();
    // A threshold of zero is met by a cluster whose load is not even known. The same observation
    // under the standard threshold would give thermalPressureOnly, as the case with unknown load
    // above shows.
    configuration.loadThreshold = 0;
    const ThrottleAnalyzer analyzer(configuration);
    auto observation = loaded(0, 0.5);
    observation.thermalLimited = true;
    observation.performanceActive.reset();
    EXPECT_EQ(analyzer.classify(observation), State::throttling);
}

// The order decides which delay applies: moving to a higher rank is a rise and takes the sustain
// time, moving to a lower one is a fall and takes the clearing time. Changing a rank therefore
// changes the timing in the scripts below.
TEST(ThrottleClassificationTests, PowerLimitingRanksBelowThermalPressure) {
    EXPECT_LT(ThrottleAnalyzer::rank(State::none), ThrottleAnalyzer::rank(State::powerLimited));
    EXPECT_LT(ThrottleAnalyzer::rank(State::powerLimited),
              ThrottleAnalyzer::rank(State::thermalPressureOnly));
    EXPECT_LT(ThrottleAnalyzer::rank(State::thermalPressureOnly),
              ThrottleAnalyzer::rank(State::throttling));
}

TEST(ThrottleEvidenceTests, RatioIsEvidenceOnlyForALoadedCluster) {
    const auto analyzer = makeAnalyzer();
    auto busy = loaded(0, 0.5);
    busy.thermalLimited = true;
    busy.gpuThermalLimited = 0.2;
    // The second argument is the start of the run, and it comes back unchanged as the last field.
    EXPECT_EQ(analyzer.evidence(busy, 7),
              (ThrottleAnalyzer::Evidence{0.5, 1.0, 0.2, true, true, 7}));

    // The copy keeps the ratio of 0.5 and the thermal pressure. Only the load and the GPU reading
    // change, yet the ratio disappears from the evidence and both flags turn false.
    auto idle = busy;
    idle.performanceActive = 0.3;
    idle.gpuThermalLimited.reset();
    EXPECT_EQ(analyzer.evidence(idle, 7),
              (ThrottleAnalyzer::Evidence{std::nullopt, 1.0, std::nullopt, false, false, 7}));
}

// --- Learning the reference ---

TEST(ThrottleLearningTests, UnconstrainedLoadIsLearnedBeforeItIsClassified) {
    auto analyzer = makeAnalyzer();
    // Learning comes first, so the ratio of 0.6 is compared with itself and not with full speed.
    // No state change follows.
    EXPECT_FALSE(analyzer.update(loaded(0, 0.6)));
    EXPECT_EQ(analyzer.state(), State::none);
    EXPECT_EQ(analyzer.learnedReference(), 0.6);
    EXPECT_EQ(analyzer.learnedAt(), 0.0);

    // The slowdown is now measured against 0.6, not against full speed.
    auto hot = loaded(1, 0.52);
    hot.thermalLimited = true;
    // The limit is now 0.85 times 0.6, which is 0.51. A ratio of 0.52 stays above it, and the 0.5
    // tried next falls below it.
    EXPECT_EQ(analyzer.classify(hot), State::thermalPressureOnly);
    hot.performanceFrequencyRatio = 0.5;
    EXPECT_EQ(analyzer.classify(hot), State::throttling);
}

TEST(ThrottleLearningTests, TheReferenceDecaysAndIsRaisedByFasterRuns) {
    auto analyzer = makeAnalyzer();
    analyzer.update(loaded(0, 0.9));
    // 0.4 is under the decayed reference of about 0.454, so it does not replace it. The
    // observation still counts as a learning step and moves learnedAt forward.
    analyzer.update(loaded(3600, 0.4));
    // The reference shrinks by a constant factor per second, so an hour takes 0.9 down to roughly
    // half.
    const double decayed = 0.9 * std::pow(0.99981, 3600);
    EXPECT_NEAR(decayed, 0.454, 0.001);
    EXPECT_DOUBLE_EQ(analyzer.referenceRatio(), decayed);
    EXPECT_EQ(analyzer.learnedAt(), 3600.0);

    auto later = makeAnalyzer();
    later.update(loaded(0, 0.9));
    // This time the ratio is above the decayed value, and the reference becomes exactly 0.6
    // instead of a blend of the two.
    later.update(loaded(3600, 0.6));
    EXPECT_EQ(later.referenceRatio(), 0.6);

    // One second of decay hardly matters here, so the faster run simply takes over with 0.8.
    later.update(loaded(3601, 0.8));
    EXPECT_EQ(later.referenceRatio(), 0.8);
}

TEST(ThrottleLearningTests, ARatioAboveOneIsLearnedAsOne) {
    auto analyzer = makeAnalyzer();
    // Without the cap, a reference of 1.2 would put the slowdown limit at 1.02, and a cluster at
    // full speed would count as slowed.
    analyzer.update(loaded(0, 1.2));
    EXPECT_EQ(analyzer.learnedReference(), 1.0);
}

TEST(ThrottleLearningTests, OnlyABusyUnconstrainedClusterTeaches) {
    // The first five entries change one thing in an observation that would otherwise teach 0.7.
    // The last three are loaded and unconstrained but carry a ratio that cannot serve as a
    // reference.
    const std::vector<ClassificationCase> skipped = {
        {"thermal pressure", with(loaded(0, 0.7), [](Observation& o) { o.thermalLimited = true; }),
         State::none},
        {"Low Power Mode", with(loaded(0, 0.7), [](Observation& o) { o.lowPowerMode = true; }),
         State::none},
        {"a cluster active 30 % of the time",
         with(loaded(0, 0.7), [](Observation& o) { o.performanceActive = 0.3; }), State::none},
        {"an unknown load",
         with(loaded(0, 0.7), [](Observation& o) { o.performanceActive.reset(); }), State::none},
        {"no ratio",
         with(loaded(0, 0.7), [](Observation& o) { o.performanceFrequencyRatio.reset(); }),
         State::none},
        {"a ratio of 0", loaded(0, 0), State::none},
        {"a ratio that is not a number", loaded(0, nan), State::none},
        {"an infinite ratio", loaded(0, inf), State::none},
    };
    for (const auto& test : skipped) {
        SCOPED_TRACE(test.name);
        auto analyzer = makeAnalyzer();
        analyzer.update(test.observation);
        EXPECT_FALSE(analyzer.learnedReference());
        // With nothing learned the analyzer falls back to full speed as its reference, which the
        // scripts below depend on.
        EXPECT_EQ(analyzer.referenceRatio(), 1.0);
    }
}

// --- Scripted sequences: rising, falling, grace and silences ---

struct Expected {
    Transition::Kind kind;
    double time;  // the run's start for began, `at` for ended
};

// An empty expected value means that update must return nothing. The state is still compared,
// because changes between the lesser states happen without a transition.
struct Step {
    Seen seen;
    double time;
    std::optional<Expected> expected;
    State stateAfter;
};

struct Script {
    // Becomes part of the test's name, so it must be unique and free of spaces, unlike the names
    // of the classification cases.
    std::string name;
    std::vector<Step> steps;
};

// Lets GoogleTest print a script by name when a parameterized test fails.
std::ostream& operator<<(std::ostream& stream, const Script& script) {
    return stream << script.name;
}

constexpr auto began = Transition::Kind::began;
constexpr auto ended = Transition::Kind::ended;
constexpr auto N = State::none;
constexpr auto P = State::thermalPressureOnly;
constexpr auto L = State::powerLimited;
constexpr auto T = State::throttling;

// Throttled observations from 0 to 30 s: the state rises at 30.
std::vector<Step> throttledFromZero() {
    // The last step is at 30, so steps appended to this prefix must have later times or the
    // analyzer ignores them. The clearing and silence scripts count from that observation.
    return {
        {Seen::throttled, 0, {}, N},
        {Seen::throttled, 10, {}, N},
        {Seen::throttled, 20, {}, N},
        {Seen::throttled, 30, Expected{began, 0}, T},
    };
}

Script script(std::string name, std::vector<Step> prefix, std::vector<Step> rest) {
    // The prefix is taken by value, so appending to it does not touch the caller's steps.
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return {std::move(name), std::move(prefix)};
}

class ThrottleScriptTests : public testing::TestWithParam<Script> {};

TEST_P(ThrottleScriptTests, FollowsTheScript) {
    // A single analyzer lives through the whole script, since each step relies on the runs and the
    // state left by the earlier ones.
    auto analyzer = makeAnalyzer();
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(step.time));
        const auto result = analyzer.update(observe(step.seen, step.time));
        // Must stop the test on a mismatch, because the block below reads the expected transition
        // as soon as there is a result.
        ASSERT_EQ(result.has_value(), step.expected.has_value());
        if (result) {
            EXPECT_EQ(result->kind, step.expected->kind);
            if (result->kind == began) {
                // A beginning is identified by the start of its run, which lies before the current
                // step: the rise at 30 reports 0.
                EXPECT_EQ(result->evidence.since, step.expected->time);
            } else {
                // An ending usually reports the current step, but after a long silence it reports
                // the last observation before it. In the script with steps at 630 and 1300, the
                // ending seen at 1300 carries 630.
                EXPECT_EQ(result->at, step.expected->time);
            }
        }
        EXPECT_EQ(analyzer.state(), step.stateAfter);
        // Evidence exists exactly while throttling.
        EXPECT_EQ(analyzer.evidence().has_value(), analyzer.state() == State::throttling);
    }
}

// A run belongs to one target state. In HigherTargetRestartsTheRun, pressure from 0 gives way to
// throttling at 20, so the rise comes at 50 and not at 30. Falls work the same way: in
// OtherFallTargetRestartsTheClearing, calm at 40, pressure at 45 and calm again at 50 end the
// throttling at 60. A silence of over 60 s discards a building run, as between 10 and 71, but
// throttling itself outlasts silences of up to 600 s.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ThrottleScriptTests,
    testing::Values(script("RisesAfterSustain", throttledFromZero(), {}),
                    script("ShortDipWithinGraceKeepsTheRun", {},
                           {
                               {Seen::throttled, 0, {}, N},
                               {Seen::throttled, 10, {}, N},
                               {Seen::throttled, 20, {}, N},
                               {Seen::pressure, 25, {}, N},
                               {Seen::throttled, 30, Expected{began, 0}, T},
                           }),
                    script("BreakOfGraceDropsTheRun", {},
                           {
                               {Seen::throttled, 0, {}, N},
                               {Seen::throttled, 10, {}, N},
                               {Seen::calm, 20, {}, N},
                               {Seen::calm, 30, {}, N},
                               {Seen::throttled, 40, {}, N},
                               {Seen::throttled, 60, {}, N},
                               {Seen::throttled, 70, Expected{began, 40}, T},
                           }),
                    script("HigherTargetRestartsTheRun", {},
                           {
                               {Seen::pressure, 0, {}, N},
                               {Seen::pressure, 10, {}, N},
                               {Seen::throttled, 20, {}, N},
                               {Seen::throttled, 30, {}, N},
                               {Seen::throttled, 49, {}, N},
                               {Seen::throttled, 50, Expected{began, 20}, T},
                           }),
                    script("ThermalPressureAloneRisesSilently", {},
                           {
                               {Seen::pressure, 0, {}, N},
                               {Seen::pressure, 30, {}, P},
                               {Seen::throttled, 40, {}, P},
                               {Seen::throttled, 70, Expected{began, 40}, T},
                           }),
                    script("FallsAfterClear", throttledFromZero(),
                           {
                               {Seen::calm, 40, {}, T},
                               {Seen::calm, 45, {}, T},
                               {Seen::calm, 50, Expected{ended, 50}, N},
                           }),
                    script("FallToThermalPressureEndsThrottling", throttledFromZero(),
                           {
                               {Seen::calm, 40, {}, T},
                               {Seen::pressure, 45, {}, T},
                               {Seen::pressure, 55, Expected{ended, 55}, P},
                           }),
                    script("ThrottledSampleCancelsTheFall", throttledFromZero(),
                           {
                               {Seen::calm, 40, {}, T},
                               {Seen::calm, 45, {}, T},
                               {Seen::throttled, 48, {}, T},
                               {Seen::calm, 50, {}, T},
                               {Seen::calm, 55, {}, T},
                               {Seen::calm, 60, Expected{ended, 60}, N},
                           }),
                    script("OtherFallTargetRestartsTheClearing", throttledFromZero(),
                           {
                               {Seen::calm, 40, {}, T},
                               {Seen::pressure, 45, {}, T},
                               {Seen::calm, 50, {}, T},
                               {Seen::calm, 55, {}, T},
                               {Seen::calm, 60, Expected{ended, 60}, N},
                           }),
                    script("LongSilenceEndsThrottlingAtTheLastObservation", throttledFromZero(),
                           {
                               // Exactly the end-after silence is not a gap.
                               {Seen::throttled, 630, {}, T},
                               {Seen::throttled, 1300, Expected{ended, 630}, N},
                               {Seen::throttled, 1310, {}, N},
                               {Seen::throttled, 1329, {}, N},
                               {Seen::throttled, 1330, Expected{began, 1300}, T},
                           }),
                    script("LongSilenceThenCalm", throttledFromZero(),
                           {
                               {Seen::calm, 700, Expected{ended, 30}, N},
                               {Seen::calm, 710, {}, N},
                           }),
                    script("ModerateSilenceKeepsThrottling", throttledFromZero(),
                           {
                               {Seen::calm, 150, {}, T},
                               {Seen::calm, 159, {}, T},
                               {Seen::calm, 160, Expected{ended, 160}, N},
                           }),
                    script("SilenceDiscardsABuildingRun", {},
                           {
                               {Seen::throttled, 0, {}, N},
                               {Seen::throttled, 10, {}, N},
                               {Seen::throttled, 71, {}, N},
                               {Seen::throttled, 100, {}, N},
                               {Seen::throttled, 101, Expected{began, 71}, T},
                           }),
                    script("SilenceOfExactlyTheMaximumGapKeepsTheRun", {},
                           {
                               {Seen::throttled, 0, {}, N},
                               {Seen::throttled, 60, Expected{began, 0}, T},
                           }),
                    script("LongSilenceKeepsLesserStates", {},
                           {
                               {Seen::pressure, 0, {}, N},
                               {Seen::pressure, 30, {}, P},
                               {Seen::pressure, 700, {}, P},
                           }),
                    script("PowerLimitingComesAndGoesSilently", {},
                           {
                               {Seen::lowPower, 0, {}, N},
                               {Seen::lowPower, 30, {}, L},
                               {Seen::throttled, 40, {}, L},
                               {Seen::throttled, 70, Expected{began, 40}, T},
                               {Seen::lowPower, 80, {}, T},
                               {Seen::lowPower, 90, Expected{ended, 90}, L},
                               {Seen::calm, 100, {}, L},
                               {Seen::calm, 110, {}, N},
                           }),
                    // Power limiting ranks below thermal pressure, so moving to it is a
                    // fall, which takes the clearing time, not the sustain time.
                    script("PowerLimitingAfterThermalPressureIsAFall", {},
                           {
                               {Seen::pressure, 0, {}, N},
                               {Seen::pressure, 30, {}, P},
                               {Seen::lowPower, 40, {}, P},
                               {Seen::lowPower, 50, {}, L},
                           })),
    [](const testing::TestParamInfo<Script>& info) { return info.param.name; });

TEST(ThrottleAnalyzerTests, EndedCarriesTheEvidenceRefreshedLast) {
    auto analyzer = makeAnalyzer();
    for (double time : {0.0, 10.0, 20.0, 30.0}) {
        analyzer.update(observe(Seen::throttled, time));
    }
    ASSERT_EQ(analyzer.state(), State::throttling);

    auto hotter = observe(Seen::throttled, 40);
    hotter.gpuThermalLimited = 0.4;
    // Staying in the state refreshes the evidence without reporting a transition. The GPU share
    // moves to 0.4 while the start of the run stays at 0.
    EXPECT_FALSE(analyzer.update(hotter));
    EXPECT_EQ(analyzer.evidence()->gpuThermalLimited, 0.4);
    EXPECT_EQ(analyzer.evidence()->since, 0.0);

    // Gives each calm observation its own GPU share, so the evidence shows which of them was
    // stored last.
    auto calm = [](double time, double gpu) {
        auto observation = observe(Seen::calm, time);
        observation.gpuThermalLimited = gpu;
        return observation;
    };
    // Comes exactly 60 s after the previous observation, far below the silence that would end
    // throttling by itself. It starts the clearing, which is complete at 110.
    EXPECT_FALSE(analyzer.update(calm(100, 0.01)));
    EXPECT_FALSE(analyzer.update(calm(105, 0.02)));
    const auto result = analyzer.update(calm(110, 0.03));
    ASSERT_TRUE(result);
    // The share of 0.02 comes from the observation at 105, since the one at 110 ends the state and
    // no longer refreshes the evidence. The ratio is empty because a calm cluster is not loaded,
    // and both flags are false because 0.02 is also below the GPU limit of 0.05.
    EXPECT_EQ(*result,
              Transition::ended(
                  ThrottleAnalyzer::Evidence{std::nullopt, 1.0, 0.02, false, false, 0}, 110));
}

TEST(ThrottleAnalyzerTests, BeganCarriesTheEvidenceOfTheRisingObservation) {
    auto analyzer = makeAnalyzer();
    for (double time : {0.0, 10.0, 20.0}) {
        analyzer.update(observe(Seen::throttled, time));
    }
    auto last = observe(Seen::throttled, 30);
    // These readings differ from the three earlier observations, so the test can tell whose
    // evidence the transition carries. Only the start of the run, 0, comes from the first one.
    last.performanceFrequencyRatio = 0.6;
    last.gpuThermalLimited = 0.1;
    const auto result = analyzer.update(last);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Transition::began({0.6, 1.0, 0.1, true, true, 0}));
    // The transition and the analyzer must agree at the moment of the rise; later observations
    // refresh only the analyzer's side.
    EXPECT_EQ(analyzer.evidence(), result->evidence);
}

TEST(ThrottleAnalyzerTests, PendingWhileARunBuildsTowardsAnotherState) {
    auto analyzer = makeAnalyzer();
    EXPECT_FALSE(analyzer.isPending());
    // One observation opens a run towards throttling while the state itself is still none, so
    // candidate and state differ until the sustain time has passed.
    analyzer.update(observe(Seen::throttled, 0));
    EXPECT_TRUE(analyzer.isPending());
    EXPECT_EQ(analyzer.candidate(), State::throttling);
    analyzer.update(observe(Seen::throttled, 30));
    EXPECT_FALSE(analyzer.isPending());
    // A fall is pending too: the state remains throttling while the clearing time runs.
    analyzer.update(observe(Seen::calm, 40));
    EXPECT_TRUE(analyzer.isPending());
    // An observation that matches the current state cancels the fall after 5 s, and nothing is
    // left pending.
    analyzer.update(observe(Seen::throttled, 45));
    EXPECT_FALSE(analyzer.isPending());
}

TEST(ThrottleAnalyzerTests, TimesThatDoNotAdvanceChangeNothing) {
    auto analyzer = makeAnalyzer();
    // Teaches a reference of 0.7, which puts the slowdown limit at 0.595. The throttled
    // observations at 0.5 still fall below it.
    analyzer.update(loaded(0, 0.7));
    analyzer.update(observe(Seen::throttled, 10));
    // The run from 10 is now 25 s long, 5 s short of rising, so an accepted sample at a wrong time
    // could easily upset it.
    analyzer.update(observe(Seen::throttled, 35));
    const auto before = analyzer;
    ASSERT_TRUE(analyzer.isPending());

    // Each of these would otherwise begin throttling, teach a new reference
    // or break the run.
    for (double time : {35.0, 20.0, nan, inf, -inf}) {
        SCOPED_TRACE(time);
        EXPECT_FALSE(analyzer.update(observe(Seen::throttled, time)));
        // Loaded, unconstrained and faster than 0.7, this would raise the reference to 1 if its
        // time were accepted.
        EXPECT_FALSE(analyzer.update(loaded(time, 1.0)));
        EXPECT_FALSE(analyzer.update(observe(Seen::calm, time)));
        // Compares the whole analyzer with the copy, so a change to the run, the reference or the
        // time of the last observation is meant to show up here.
        EXPECT_EQ(analyzer, before);
    }
    // Shows that the run survived the refused observations: 40 is exactly 30 s after its start at
    // 10.
    const auto result = analyzer.update(observe(Seen::throttled, 40));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->evidence.since, 10.0);
}

}  // namespace
}  // namespace quillmere
