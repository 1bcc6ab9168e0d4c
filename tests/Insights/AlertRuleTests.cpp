/*
 * Checks alert rules from their stored form to the alerts they raise. The first tests fix the raw
 * names, defaults and severity of a rule, and the next ones its JSON, where a single bad element
 * rejects the whole list. The rest feed timed readings to an evaluator, which keeps state between
 * calls and reports a transition only when a condition begins or ends. Most of these sequences are
 * scripts run by one parameterised test, and times have to increase from sample to sample for a
 * reading to count.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Insights/AlertEvaluator.h"
#include "Insights/AlertRule.h"
#include "Platform/CodingError.h"
#include "Platform/StrictJSON.h"

namespace quillmere {
namespace {

using Kind = AlertRule::Kind;
using Transition = SustainedCondition::Transition;

// A NaN never equals itself, so a rule or evaluator holding one could not be compared with ==; the
// tests below expect it to be refused instead.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// --- Kinds, defaults and severity ---

TEST(AlertRuleTests, KindsRoundTripThroughTheirExactRawValues) {
    const std::vector<std::pair<Kind, std::string>> texts = {
        {Kind::cpuAbove, "cpuAbove"},
        {Kind::memoryPressure, "memoryPressure"},
        {Kind::batteryBelow, "batteryBelow"},
    };
    for (const auto& [kind, text] : texts) {
        EXPECT_EQ(AlertRule::rawValue(kind), text);
        EXPECT_EQ(AlertRule::kindFromRawValue(text), kind);
    }
    // Matching is exact: another case, a separator, a leading space or an empty text gives no kind
    // rather than a near match.
    for (const char* text : {"cpuabove", "CPUABOVE", "cpu_above", "cpu-above", " cpuAbove", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(AlertRule::kindFromRawValue(text));
    }
}

TEST(AlertRuleTests, DefaultsWatchEveryKindInOrder) {
    // The fields are kind, enabled flag, threshold and duration in seconds: load above 0.9 for 300
    // s, pressure 2 for 30 s, and a battery below 0.1 at once. The order matters to the JSON
    // tests, which pick rules by position.
    EXPECT_EQ(AlertRule::defaults(), (std::vector<AlertRule>{
                                         {Kind::cpuAbove, true, 0.9, 300},
                                         {Kind::memoryPressure, true, 2, 30},
                                         {Kind::batteryBelow, true, 0.1, 0},
                                     }));
}

TEST(AlertRuleTests, SeverityFollowsKindAndThreshold) {
    struct Case {
        AlertRule rule;
        StatusLevel expected;
    };
    // A CPU rule is high even at 0.99 and when disabled. A pressure rule turns critical at 2, with
    // 1.99 still high, and a battery rule at 0.05 or less, with 0.051 still high.
    const std::vector<Case> cases = {
        {{Kind::cpuAbove, true, 0.9, 300}, StatusLevel::high},
        {{Kind::cpuAbove, false, 0.99, 0}, StatusLevel::high},
        {{Kind::memoryPressure, true, 2, 30}, StatusLevel::critical},
        {{Kind::memoryPressure, true, 1, 30}, StatusLevel::high},
        {{Kind::memoryPressure, true, 1.99, 30}, StatusLevel::high},
        {{Kind::batteryBelow, true, 0.1, 0}, StatusLevel::high},
        {{Kind::batteryBelow, true, 0.05, 0}, StatusLevel::critical},
        {{Kind::batteryBelow, true, 0.051, 0}, StatusLevel::high},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(AlertRule::rawValue(test.rule.kind)) + " " +
                     std::to_string(test.rule.threshold));
        EXPECT_EQ(test.rule.severity(), test.expected);
    }
}

// --- The stored JSON ---

TEST(AlertRuleJSONTests, AnObjectDecodesToItsRule) {
    const auto rules = decodeAlertRules(
        R"([{"kind":"cpuAbove","isEnabled":true,"threshold":0.9,"duration":300}])");
    EXPECT_EQ(rules, std::vector<AlertRule>{AlertRule::defaults().front()});
}

TEST(AlertRuleJSONTests, KeysAreWrittenInTheirOrder) {
    // The whole text is compared, so the key order, the spacing and the shortest form of each
    // number are all fixed here.
    EXPECT_EQ(encodeAlertRules({{Kind::batteryBelow, false, 0.25, 12.5}}),
              R"([{"kind":"batteryBelow","isEnabled":false,"threshold":0.25,"duration":12.5}])");
    EXPECT_EQ(encodeAlertRules({}), "[]");
}

TEST(AlertRuleJSONTests, RulesRoundTrip) {
    // Doubles have to come back bit for bit: 0.1 + 0.2 is slightly more than 0.3, and a writer
    // that rounds to fewer digits would lose the difference.
    const std::vector<std::vector<AlertRule>> lists = {
        AlertRule::defaults(),
        {
            {Kind::memoryPressure, false, 1, 0},
            {Kind::cpuAbove, true, 0.123456789012345, 1e-3},
            {Kind::batteryBelow, true, 0.1 + 0.2, 86400},
        },
        {},
    };
    for (const auto& rules : lists) {
        EXPECT_EQ(decodeAlertRules(encodeAlertRules(rules)), rules);
    }
    const AlertRule rule{Kind::memoryPressure, false, 1, 45};
    AlertRule decoded;
    fromJSON(toJSON(rule), decoded);
    EXPECT_EQ(decoded, rule);
}

TEST(AlertRuleJSONTests, UnknownKeysAreIgnored) {
    // The known keys also come in another order than the one they are written in, so reading must
    // go by name and not by position.
    const auto rules = decodeAlertRules(
        R"([{"note":"later","kind":"memoryPressure","duration":30,"threshold":2,"isEnabled":true}])");
    EXPECT_EQ(rules, std::vector<AlertRule>{AlertRule::defaults()[1]});
}

TEST(AlertRuleJSONTests, ANumberThatIsNotFiniteCannotBeWritten) {
    const std::vector<AlertRule> unwritable = {
        {Kind::cpuAbove, true, nan, 300},
        {Kind::cpuAbove, true, 0.9, inf},
        {Kind::batteryBelow, true, -inf, 0},
    };
    // JSON has no number for NaN or infinity. A valid rule before the bad one does not help: the
    // list is refused as a whole, not written without it.
    for (const auto& rule : unwritable) {
        EXPECT_THROW(encodeAlertRules({AlertRule::defaults().front(), rule}), EncodingError);
        EXPECT_THROW(toJSON(rule), EncodingError);
    }
}

TEST(AlertRuleJSONTests, MalformedListsFailAsAWhole) {
    // A valid rule to put beside the bad elements, so that a failure there comes from the
    // neighbour alone.
    const std::string good =
        R"({"kind":"cpuAbove","isEnabled":true,"threshold":0.9,"duration":300})";
    struct Case {
        std::string name;
        std::string bytes;
    };
    // Every field is required and types are not converted, so 1 is no flag and "0.9" no number.
    // The last case adds its NUL byte through a std::string, because a plain literal would end at
    // it and the garbage behind it would never reach the decoder.
    const std::vector<Case> cases = {
        {"missing kind", R"([{"isEnabled":true,"threshold":0.9,"duration":300}])"},
        {"missing isEnabled", R"([{"kind":"cpuAbove","threshold":0.9,"duration":300}])"},
        {"missing threshold", R"([{"kind":"cpuAbove","isEnabled":true,"duration":300}])"},
        {"missing duration", R"([{"kind":"cpuAbove","isEnabled":true,"threshold":0.9}])"},
        {"null duration",
         R"([{"kind":"cpuAbove","isEnabled":true,"threshold":0.9,"duration":null}])"},
        {"kind of another case",
         R"([{"kind":"CPUAbove","isEnabled":true,"threshold":0.9,"duration":300}])"},
        {"unknown kind",
         R"([{"kind":"diskAbove","isEnabled":true,"threshold":0.9,"duration":300}])"},
        {"empty kind", R"([{"kind":"","isEnabled":true,"threshold":0.9,"duration":300}])"},
        {"kind as a number", R"([{"kind":0,"isEnabled":true,"threshold":0.9,"duration":300}])"},
        {"isEnabled as a number",
         R"([{"kind":"cpuAbove","isEnabled":1,"threshold":0.9,"duration":300}])"},
        {"isEnabled as text",
         R"([{"kind":"cpuAbove","isEnabled":"true","threshold":0.9,"duration":300}])"},
        {"threshold as text",
         R"([{"kind":"cpuAbove","isEnabled":true,"threshold":"0.9","duration":300}])"},
        {"duration as a flag",
         R"([{"kind":"cpuAbove","isEnabled":true,"threshold":0.9,"duration":true}])"},
        {"a number as element", "[" + good + ",1]"},
        {"text as element", "[" + good + R"(,"cpuAbove"])"},
        {"an array as element", "[" + good + ",[]]"},
        {"null as element", "[" + good + ",null]"},
        {"one bad element among good ones",
         "[" + good + R"(,{"kind":"batteryBelow","isEnabled":true,"threshold":0.1},)" + good + "]"},
        {"an object in place of the list", good},
        {"not JSON", "[" + good},
        {"nothing", ""},
        {"a NUL byte after the list", "[" + good + "]" + std::string(1, '\0') + "garbage"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(decodeAlertRules(test.bytes), DecodingError);
    }
}

// --- Evaluating a rule over time ---

struct Sample {
    double value;
    bool eligible;
    double time;
    std::optional<Transition> expected;
};

struct EvaluatorScript {
    // Doubles as the suffix of the generated test's name, so it has to be unique and made of
    // letters and digits.
    std::string name;
    AlertRule rule;
    std::vector<Sample> samples;
};

// Lets GoogleTest print a script by its name instead of dumping its raw bytes when a test is
// listed or fails.
std::ostream& operator<<(std::ostream& stream, const EvaluatorScript& script) {
    return stream << script.name;
}

// The value every `step` seconds from `from` up to and including `to`, all
// expected to return nothing.
std::vector<Sample> every(double step, double from, double to, double value, bool eligible = true) {
    std::vector<Sample> samples;
    // The end is included only if the steps land on it exactly. The whole-number steps used here
    // do; a step like 0.1 would gather rounding errors and could miss it.
    for (double time = from; time <= to; time += step) {
        samples.push_back({value, eligible, time, std::nullopt});
    }
    return samples;
}

// Lets a script be written as a sum of stretches in order of time. The left side is taken by
// value, so it can be extended and returned.
std::vector<Sample> operator+(std::vector<Sample> a, const std::vector<Sample>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A single sample, by default one that reports nothing; used where a transition is due or a
// reading departs from the run around it.
std::vector<Sample> one(double value, double time, std::optional<Transition> expected = {},
                        bool eligible = true) {
    return {{value, eligible, time, expected}};
}

// Begins only strictly above 0.9, then holds while the load stays above 0.85: in the first script
// 0.87 keeps the alert from 310 to 390, and 0.84 at 400 and 410 ends it.
const AlertRule cpuRule{Kind::cpuAbove, true, 0.9, 300};
// Pressure 2 meets the threshold and 1 does not, with no margin for holding: the run starting at
// 110 is reported at 140, and readings of 1 at 150 and 160 end it.
const AlertRule pressureRule{Kind::memoryPressure, true, 2, 30};
// With no duration the first low reading begins the alert. It then holds up to 0.02 above the
// threshold, so 0.119 keeps it and 0.121 at 40 and 50 ends it. A reading that is not eligible
// counts as not low, however small it is.
const AlertRule batteryRule{Kind::batteryBelow, true, 0.1, 0};

class AlertEvaluatorScriptTests : public testing::TestWithParam<EvaluatorScript> {};

TEST_P(AlertEvaluatorScriptTests, FollowsTheScript) {
    // One evaluator takes the whole script, so each expected result depends on all the samples
    // before it.
    AlertEvaluator evaluator(GetParam().rule);
    for (const auto& sample : GetParam().samples) {
        SCOPED_TRACE("value " + std::to_string(sample.value) + " at " +
                     std::to_string(sample.time));
        EXPECT_EQ(evaluator.update(sample.value, sample.eligible, sample.time), sample.expected);
    }
}

// A begin carries the start of its run, not the time it is reported. A dip from 105 to 110 keeps a
// building run, but one from 105 to 115 reaches 10 s, so the run restarts at 120 and is reported
// at 420. A gap of 61 s, from 100 to 161, restarts a building run as well. An active alert
// survives a gap of 120 s, but one of 601 s, from 120 to 721, ends it as of 120; the sample at 721
// then starts a new run, reported at 722.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AlertEvaluatorScriptTests,
    testing::Values(
        // Begins after the rule's duration, holds above threshold − 0.05,
        // ends after 10 s below it.
        EvaluatorScript{"CPUBeginsHoldsAndEnds", cpuRule,
                        every(10, 0, 290, 0.95) + one(0.95, 300, Transition::began(0)) +
                            every(10, 310, 390, 0.87) + one(0.84, 400) +
                            one(0.84, 410, Transition::ended(410))},
        EvaluatorScript{"CPUAtExactlyTheThresholdNeverBegins", cpuRule, every(10, 0, 1000, 0.9)},
        EvaluatorScript{"CPUOnceOffNeedsTheFullThresholdAgain",
                        {Kind::cpuAbove, true, 0.9, 0},
                        one(0.95, 0, Transition::began(0)) + one(0.8, 5) +
                            one(0.8, 15, Transition::ended(15)) + every(10, 25, 100, 0.87)},
        EvaluatorScript{"CPUDipWithinGraceKeepsTheRun", cpuRule,
                        every(10, 0, 100, 0.95) + one(0.5, 105) + every(10, 110, 290, 0.95) +
                            one(0.95, 300, Transition::began(0))},
        EvaluatorScript{"CPUDipOfGraceRestartsTheRun", cpuRule,
                        every(10, 0, 100, 0.95) + one(0.5, 105) + one(0.5, 115) +
                            every(10, 120, 410, 0.95) + one(0.95, 420, Transition::began(120))},
        EvaluatorScript{"CPUSilenceOverAMinuteRestartsTheRun", cpuRule,
                        every(10, 0, 100, 0.95) + every(10, 161, 451, 0.95) +
                            one(0.95, 461, Transition::began(161))},
        EvaluatorScript{"CPUSilenceOverTenMinutesEndsAtTheLastSample",
                        {Kind::cpuAbove, true, 0.9, 0},
                        one(0.95, 0, Transition::began(0)) + one(0.95, 120) +
                            one(0.95, 721, Transition::ended(120)) +
                            one(0.95, 722, Transition::began(721))},
        EvaluatorScript{"PressureReactsOnlyToCriticalByDefault", pressureRule,
                        every(10, 0, 100, 1) + one(2, 110) + every(10, 120, 130, 2) +
                            one(2, 140, Transition::began(110)) + one(1, 150) +
                            one(1, 160, Transition::ended(160))},
        EvaluatorScript{"PressureAtWarningWithThresholdOne",
                        {Kind::memoryPressure, true, 1, 0},
                        one(0, 0) + one(1, 10, Transition::began(10)) + one(2, 20) + one(0, 30) +
                            one(0, 40, Transition::ended(40))},
        EvaluatorScript{"BatteryBeginsAtOnceAndHoldsUpToTwoPointsMore", batteryRule,
                        one(0.2, 0) + one(0.09, 10, Transition::began(10)) + one(0.11, 20) +
                            one(0.119, 30) + one(0.121, 40) +
                            one(0.121, 50, Transition::ended(50))},
        EvaluatorScript{"BatteryChargingCountsAsFalse", batteryRule,
                        one(0.05, 0, Transition::began(0)) + one(0.05, 10, {}, false) +
                            one(0.05, 20, Transition::ended(20), false) +
                            every(10, 30, 100, 0.01, false)},
        EvaluatorScript{"BatteryBelowOnlyWhileDischarging", batteryRule,
                        every(10, 0, 100, 0.02, false) + one(0.02, 110, Transition::began(110))},
        EvaluatorScript{
            "DisabledRuleNeverFires", {Kind::cpuAbove, false, 0.5, 0}, every(10, 0, 100, 1.0)}),
    [](const testing::TestParamInfo<EvaluatorScript>& info) { return info.param.name; });

TEST(AlertEvaluatorTests, StartsFromTheRuleWithTheSharedLimits) {
    const AlertEvaluator evaluator(cpuRule);
    EXPECT_EQ(evaluator.rule(), cpuRule);
    // Only the 300 comes from the rule. The scripts show the other limits at work: 10 s for a dip
    // that restarts a run and for ending an alert, 60 s of silence while a run builds, and 600 s
    // once it is active.
    EXPECT_EQ(evaluator.condition(), SustainedCondition(300, 10, 10, 60, 600));
    EXPECT_FALSE(evaluator.value());
}

TEST(AlertEvaluatorTests, ADisabledRuleChangesNothing) {
    AlertEvaluator evaluator({Kind::batteryBelow, false, 0.1, 0});
    // A copy compared with == covers the whole compared state, so even a stored value or a started
    // run would be noticed.
    const auto before = evaluator;
    EXPECT_FALSE(evaluator.update(0.01, true, 0));
    EXPECT_FALSE(evaluator.update(0.01, true, 10));
    EXPECT_EQ(evaluator, before);
    EXPECT_FALSE(evaluator.value());
}

TEST(AlertEvaluatorTests, KeepsTheLatestValueAndIgnoresBadReadings) {
    AlertEvaluator evaluator(cpuRule);
    evaluator.update(0.95, true, 0);
    evaluator.update(0.97, true, 10);
    EXPECT_EQ(evaluator.value(), 0.97);
    // Pending means that a run is building but has not lasted the full 300 s; the bad readings
    // below must not disturb it.
    EXPECT_TRUE(evaluator.condition().isPending());

    const auto before = evaluator;
    // Not a number, a time that does not advance and a time that is not a
    // number change nothing: neither the value nor the building run.
    EXPECT_FALSE(evaluator.update(nan, true, 20));
    EXPECT_FALSE(evaluator.update(inf, true, 20));
    // The last accepted time is 10, so an equal time is refused just like the earlier one on the
    // next line.
    EXPECT_FALSE(evaluator.update(0.1, true, 10));
    EXPECT_FALSE(evaluator.update(0.1, true, 5));
    EXPECT_FALSE(evaluator.update(0.1, true, nan));
    EXPECT_EQ(evaluator, before);

    // Samples every 10 s stay well within the 60 s of silence that would restart the run.
    for (double time = 20; time < 300; time += 10) {
        evaluator.update(0.95, true, time);
    }
    // The run still counts from 0, so exactly 300 s have passed. Had one of the refused readings
    // restarted it, nothing would be reported here.
    EXPECT_EQ(evaluator.update(0.95, true, 300), Transition::began(0));
}

}  // namespace
}  // namespace quillmere
