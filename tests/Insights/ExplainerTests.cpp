/*
 * Builds a Finding and an ExplanationContext by hand, passes them to Explainer::explain, and
 * compares headline, details and culprits with the expected Explanation. Parameterized tables
 * cover the number texts, the choice of whom to blame for CPU load, the sentence about load no
 * listed process accounts for, and the fans; the remaining kinds use a fixture whose context is
 * filled step by step. The evidence in the finding is the fallback, and live readings in the
 * context take its place. Because times are relative to a fixed now, durations in the sentences
 * come out the same on each run.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Insights/Explainer.h"

namespace quillmere {

// Failure messages show the sentences and whom they blame.
void PrintTo(const Culprit& culprit, std::ostream* out) {
    *out << culprit.name << " (pid " << culprit.key.pid << ", start " << culprit.key.start
         << ", cpu " << culprit.cpu << ")";
}

// GoogleTest finds these printers by argument-dependent lookup, so they stand in the named
// namespace and not in the unnamed one below.
void PrintTo(const Explanation& explanation, std::ostream* out) {
    *out << "\n  headline: \"" << explanation.headline << "\"";
    for (const std::string& detail : explanation.details) {
        *out << "\n  detail: \"" << detail << "\"";
    }
    for (const Culprit& culprit : explanation.culprits) {
        *out << "\n  culprit: ";
        // Picks the overload above, so a culprit looks the same inside an explanation as on its
        // own.
        PrintTo(culprit, out);
    }
}

namespace {

// Compares false with everything, itself included, so it shows which branch a limit check falls
// into when a reading is broken.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Shown where a figure has no sensible text. Spelled as UTF-8 bytes, so the comparison doesn't
// depend on how the compiler reads the source encoding.
const std::string dash = "\xE2\x80\x93";

// Stands in for the clock. Tests give starts as offsets from it, so now - 120 means two minutes
// ago.
constexpr double now = 10'000;
// A double, so fractions such as 9.5 * gib can be written directly. The sentences call this unit
// GB and count it in steps of 1024.
constexpr double gib = 1024.0 * 1024 * 1024;
constexpr double mib = 1024.0 * 1024;

// Kept in one place because many tables expect it inside a longer sentence; the tables add the
// full stop, or endedPhrase before it.
const std::string unreadablePhrase = "the kernel's own work";
// Where /proc hides processes from the app.
const std::string withHiddenPhrase = "the kernel's own work or in processes hidden from Quillmere";
// Only from 30 ended processes a minute.
const std::string endedPhrase = ", or in processes that ended between readings";

// Turns a readable case name into one GoogleTest accepts as a test name: "59 s" becomes "59_s".
// Names that differ just in punctuation would collide, and names within one suite have to be
// unique.
std::string caseName(const char* text) {
    std::string name = text;
    for (char& c : name) {
        // The cast matters: passing a negative char to isalnum is undefined behaviour.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The start in the key is derived from the pid, so two calls with the same arguments give equal
// culprits, and the expected list can rebuild a process instead of sharing it. Watts stay absent.
Culprit process(std::int32_t pid, std::string name, double cpu,
                std::optional<double> busySince = std::nullopt) {
    return Culprit{ProcessKey{pid, static_cast<std::uint64_t>(pid) * 1000},
                   std::move(name),
                   cpu,
                   std::nullopt,
                   100 * mib,
                   busySince};
}

// For the energy sentences. The CPU share of 0.1 is far below half a core, so such a process can't
// be named for its CPU load by accident. Absent watts mean the draw is unknown.
Culprit drawing(std::int32_t pid, std::string name, std::optional<double> watts) {
    Culprit culprit = process(pid, std::move(name), 0.1);
    culprit.watts = watts;
    return culprit;
}

// For the memory sentences, with the same low CPU share; the footprint is in bytes.
Culprit holding(std::int32_t pid, std::string name, double footprint) {
    Culprit culprit = process(pid, std::move(name), 0.1);
    culprit.footprint = footprint;
    return culprit;
}

// The level is fixed at elevated whatever the evidence says. A headline that calls memory pressure
// high must therefore take that from the evidence and not from this level.
Finding finding(FindingKind kind, FindingEvidence evidence, double start = now - 300,
                std::optional<ProcessKey> key = std::nullopt) {
    return Finding{FindingID{kind, key}, StatusLevel::elevated, start, std::nullopt,
                   std::move(evidence)};
}

// Tests vary the value and the baseline; the other two evidence fields are the same for each
// anomaly made here.
Finding anomaly(FindingKind kind, double value, double baseline) {
    return finding(kind, FindingEvidence::anomaly({value, baseline, 4.5, now - 300}));
}

Finding throttlingFinding(const ThrottleAnalyzer::Evidence& evidence) {
    return finding(FindingKind::throttling, FindingEvidence::throttling(evidence));
}

// The finding kind is derived from the rule kind, so the two can't disagree within one test.
Finding alert(AlertRule::Kind kind, double threshold, double value, double start = now - 300) {
    return finding(alertFindingKind(kind),
                   FindingEvidence::alert(AlertRule{kind, true, threshold, 30}, value), start);
}

// The throttling evidence with nothing slowed: its explanation is the CPU
// culprit details alone.
const ThrottleAnalyzer::Evidence nothingSlowed{0.7, 0.95, 0.2, false, false, now - 100};

// ---------------------------------------------------------------------------
// Number texts

struct NumberCase {
    // Names the row in the test's own name and in failure messages.
    const char* name;
    double input;
    std::string text;
};

// Without a printer GoogleTest would dump the bytes of the struct as the parameter's value.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.name;
}

std::string numberCaseName(const ::testing::TestParamInfo<NumberCase>& info) {
    return caseName(info.param.name);
}

class DurationText : public ::testing::TestWithParam<NumberCase> {};

// Seconds are cut off, not rounded: 119 seconds are still "1 minute". Zero parts are left out, and
// one takes the singular.
TEST_P(DurationText, SaysWholeMinutesAndHours) {
    EXPECT_EQ(Explainer::durationText(GetParam().input), GetParam().text);
}

// Examples: 7199 seconds are 119 whole minutes, so 1 hour 59 minutes. The cap of 2^53 is
// 9007199254740992 minutes; divided by 60 that gives 150119987579016 hours with 32 minutes left
// over.
INSTANTIATE_TEST_SUITE_P(
    Explainer, DurationText,
    ::testing::Values(
        NumberCase{"negative", -5, "less than a minute"},
        NumberCase{"zero", 0, "less than a minute"}, NumberCase{"59 s", 59, "less than a minute"},
        NumberCase{"just under a minute", 59.999, "less than a minute"},
        NumberCase{"60 s", 60, "1 minute"}, NumberCase{"119 s", 119, "1 minute"},
        NumberCase{"120 s", 120, "2 minutes"}, NumberCase{"3599 s", 3599, "59 minutes"},
        NumberCase{"3600 s", 3600, "1 hour"}, NumberCase{"3660 s", 3660, "1 hour 1 minute"},
        NumberCase{"3720 s", 3720, "1 hour 2 minutes"},
        NumberCase{"7199 s", 7199, "1 hour 59 minutes"}, NumberCase{"7200 s", 7200, "2 hours"},
        NumberCase{"7260 s", 7260, "2 hours 1 minute"}, NumberCase{"25 hours", 90'000, "25 hours"},
        // A NaN has no length and reads like a negative duration.
        NumberCase{"NaN", nan, "less than a minute"},
        NumberCase{"minus infinity", -inf, "less than a minute"},
        // 2^53 minutes, the most a double counts exactly, is where counting
        // stops: no integer conversion overflows.
        NumberCase{"infinity", inf, "150119987579016 hours 32 minutes"},
        NumberCase{"huge", 1e300, "150119987579016 hours 32 minutes"}),
    numberCaseName);

class ShareText : public ::testing::TestWithParam<NumberCase> {};

// Takes a share where 1 is one full core, so 1.5 is 150% and results above 100% are normal.
// Negative shares read as 0%.
TEST_P(ShareText, SaysAWholePercentWithoutCap) {
    EXPECT_EQ(Explainer::shareText(GetParam().input), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Explainer, ShareText,
    ::testing::Values(NumberCase{"zero", 0, "0%"}, NumberCase{"negative zero", -0.0, "0%"},
                      NumberCase{"below half a percent", 0.004, "0%"},
                      NumberCase{"half rounds away from zero", 0.125, "13%"},
                      NumberCase{"another half", 0.625, "63%"}, NumberCase{"half", 0.5, "50%"},
                      NumberCase{"one and a half cores", 1.5, "150%"},
                      NumberCase{"twelve cores", 12, "1200%"}, NumberCase{"negative", -0.2, "0%"},
                      NumberCase{"minus infinity", -inf, "0%"},
                      // Not a number and infinitely large have no percent.
                      NumberCase{"NaN", nan, dash}, NumberCase{"infinity", inf, dash},
                      NumberCase{"huge", 1e300, "9007199254740992%"}),
    numberCaseName);

class RoundedShareText : public ::testing::TestWithParam<NumberCase> {};

// Rounds the number of tens, then multiplies by 10. That is the form the "about" sentences use,
// where a whole percent would look too exact.
TEST_P(RoundedShareText, SaysTheNearestTenPercent) {
    EXPECT_EQ(Explainer::roundedShareText(GetParam().input), GetParam().text);
}

// 0.25 is 2.5 tens and rounds away from zero to 30%, while 0.249 is 2.49 tens and gives 20%. The
// cap applies to the tens, so the huge value ends at 2^53 times 10.
INSTANTIATE_TEST_SUITE_P(
    Explainer, RoundedShareText,
    ::testing::Values(NumberCase{"zero", 0, "0%"}, NumberCase{"0.24", 0.24, "20%"},
                      NumberCase{"0.249", 0.249, "20%"},
                      NumberCase{"half rounds away from zero", 0.25, "30%"},
                      NumberCase{"0.75", 0.75, "80%"}, NumberCase{"1.46", 1.46, "150%"},
                      NumberCase{"1.25", 1.25, "130%"}, NumberCase{"negative", -0.3, "0%"},
                      NumberCase{"minus infinity", -inf, "0%"}, NumberCase{"NaN", nan, dash},
                      NumberCase{"infinity", inf, dash},
                      NumberCase{"huge", 1e300, "90071992547409920%"}),
    numberCaseName);

// ---------------------------------------------------------------------------
// Who is to blame for CPU load: the busiest processes of a CPU anomaly or a
// CPU alert, and the one busiest process of power and throttling.

struct BlameCase {
    const char* name;
    // Listed busiest first. Entries below half a core are not named, but they still count towards
    // the load that can be read.
    std::vector<Culprit> topCPU;
    // In cores, like the process figures: 1.2 is told as 120%.
    double unreadableCPU;
    // CPU use of the whole machine in the same unit. When absent, no sentence may say "most of
    // it", and the readable load is estimated from the listed processes.
    std::optional<double> machineCPU;
    std::vector<std::string> details;
    // The processes the details name, in the same order; a process that is just listed doesn't
    // belong here.
    std::vector<Culprit> culprits;
};

void PrintTo(const BlameCase& c, std::ostream* out) {
    *out << c.name;
}

std::string blameCaseName(const ::testing::TestParamInfo<BlameCase>& info) {
    return caseName(info.param.name);
}

// Shared by both blame suites, so the same inputs can be checked in the anomaly wording and in the
// throttling wording.
ExplanationContext blameContext(const BlameCase& c) {
    ExplanationContext context;
    context.now = now;
    // Differs from the 0.85 in the evidence on purpose: the expected headline says 90%, so the
    // live load has to win.
    context.cpuLoad = 0.9;
    context.topCPU = c.topCPU;
    context.unreadableCPU = c.unreadableCPU;
    context.machineCPU = c.machineCPU;
    return context;
}

// The form used for a CPU anomaly: up to two processes, with their shares in brackets.
class BusiestDetails : public ::testing::TestWithParam<BlameCase> {};

// The headline is the same for each row, so a failure points to the details or the culprits.
TEST_P(BusiestDetails, NameTheBusiestOrTheUnreadableLoad) {
    const BlameCase& c = GetParam();
    const Explanation expected{"CPU is at 90%, well above its usual 20%.", c.details, c.culprits};
    EXPECT_EQ(Explainer::explain(anomaly(FindingKind::cpuAnomaly, 0.85, 0.2), blameContext(c)),
              expected);
}

// A process needs 0.5 to be named. "Most" needs half the machine: 0.5 + 0.5 is half of 2.0 but not
// of 2.1. Unreadable load of at least 0.5 is told when it exceeds the readable load; with a
// machine figure of 1.6 and 0.8 unreadable, 0.8 is readable, and the tie tells nothing. From a
// whole core on it is told regardless: first when it exceeds the readable load, otherwise after
// the busiest process.
INSTANTIATE_TEST_SUITE_P(
    Explainer, BusiestDetails,
    ::testing::Values(
        BlameCase{"nobody busy", {process(101, "Safari", 0.49)}, 0, std::nullopt, {}, {}},
        BlameCase{"one busy process",
                  {process(101, "Safari", 0.8), process(102, "Mail", 0.3)},
                  0,
                  std::nullopt,
                  {"The busiest is Safari (80%)."},
                  {process(101, "Safari", 0.8)}},
        BlameCase{
            "two busy processes",
            {process(101, "Safari", 0.8), process(103, "Xcode", 0.6), process(102, "Mail", 0.1)},
            0,
            std::nullopt,
            {"The busiest are Safari (80%) and Xcode (60%)."},
            {process(101, "Safari", 0.8), process(103, "Xcode", 0.6)}},
        BlameCase{
            "three busy name two, half the machine",
            {process(101, "Safari", 0.5), process(103, "Xcode", 0.5), process(104, "clang", 0.5)},
            0,
            2.0,
            {"Most of it comes from Safari (50%) and Xcode (50%)."},
            {process(101, "Safari", 0.5), process(103, "Xcode", 0.5)}},
        BlameCase{"less than half the machine",
                  {process(101, "Safari", 0.5), process(103, "Xcode", 0.5)},
                  0,
                  2.1,
                  {"The busiest are Safari (50%) and Xcode (50%)."},
                  {process(101, "Safari", 0.5), process(103, "Xcode", 0.5)}},
        BlameCase{"one busy process is most of the machine",
                  {process(101, "Safari", 0.8)},
                  0,
                  1.2,
                  {"Most of it comes from Safari (80%)."},
                  {process(101, "Safari", 0.8)}},
        BlameCase{"unreadable load above the readable estimate",
                  {process(101, "Safari", 0.6), process(102, "Mail", 0.3)},
                  1.2,
                  std::nullopt,
                  {"About 120% CPU is in " + unreadablePhrase + ".",
                   "Of the processes Quillmere can read, Safari uses the most (60%)."},
                  {process(101, "Safari", 0.6)}},
        BlameCase{"unreadable load and nobody busy",
                  {process(102, "Mail", 0.4)},
                  0.6,
                  std::nullopt,
                  {"About 60% CPU is in " + unreadablePhrase + "."},
                  {}},
        BlameCase{"unreadable load of half a core",
                  {process(102, "Mail", 0.4)},
                  0.5,
                  std::nullopt,
                  {"About 50% CPU is in " + unreadablePhrase + "."},
                  {}},
        BlameCase{"unreadable load below half a core",
                  {process(102, "Mail", 0.4)},
                  0.49,
                  std::nullopt,
                  {},
                  {}},
        BlameCase{"machine figure covers the unreadable load",
                  {process(102, "Mail", 0.4)},
                  0.8,
                  2.0,
                  {},
                  {}},
        BlameCase{"readable estimate equal to the unreadable load",
                  {process(102, "Mail", 0.4)},
                  0.8,
                  1.6,
                  {},
                  {}},
        BlameCase{
            "busy process and a whole unreadable core",
            {process(101, "Safari", 1.5)},
            1.0,
            std::nullopt,
            {"The busiest is Safari (150%).", "About 100% CPU is in " + unreadablePhrase + "."},
            {process(101, "Safari", 1.5)}},
        BlameCase{
            "all listed processes count as readable",
            {process(101, "Safari", 0.6), process(102, "Mail", 0.45), process(105, "Notes", 0.3)},
            1.0,
            std::nullopt,
            {"The busiest is Safari (60%).", "About 100% CPU is in " + unreadablePhrase + "."},
            {process(101, "Safari", 0.6)}},
        BlameCase{"nobody busy and a whole unreadable core",
                  {process(102, "Mail", 0.4)},
                  1.0,
                  3.0,
                  {"About 100% CPU is in " + unreadablePhrase + "."},
                  {}}),
    blameCaseName);

// The form that power and throttling use: one process in a sentence of its own, with how long it
// has been busy once that is known.
class CPUCulpritDetails : public ::testing::TestWithParam<BlameCase> {};

// The evidence has nothing slowed, so it adds no details of its own and the list shows the blame
// sentences alone.
TEST_P(CPUCulpritDetails, NameTheBusiestProcessOrTheUnreadableLoad) {
    const BlameCase& c = GetParam();
    const Explanation expected{"The chip is throttling to stay cool, so apps run slower.",
                               c.details, c.culprits};
    EXPECT_EQ(Explainer::explain(throttlingFinding(nothingSlowed), blameContext(c)), expected);
}

// Xcode at 0.6 is left out although it is busy, since this form names one process. Being busy for
// 59 seconds stays in the present tense; 120 seconds give "for 2 minutes". Readable load is
// reckoned as above: 0.6 + 0.4 exceeds the unreadable 0.9, and so does 2.0 - 0.9 = 1.1, so both
// rows keep quiet about it.
INSTANTIATE_TEST_SUITE_P(
    Explainer, CPUCulpritDetails,
    ::testing::Values(
        BlameCase{"nobody busy", {process(101, "Safari", 0.49)}, 0, std::nullopt, {}, {}},
        BlameCase{"busy process",
                  {process(101, "Safari", 0.7), process(103, "Xcode", 0.6)},
                  0,
                  std::nullopt,
                  {"Safari is using 70% CPU."},
                  {process(101, "Safari", 0.7)}},
        BlameCase{"busy for under a minute",
                  {process(101, "Safari", 0.7, now - 59)},
                  0,
                  std::nullopt,
                  {"Safari is using 70% CPU."},
                  {process(101, "Safari", 0.7, now - 59)}},
        BlameCase{"busy for two minutes",
                  {process(101, "Safari", 0.7, now - 120)},
                  0,
                  std::nullopt,
                  {"Safari has used 70% CPU for 2 minutes."},
                  {process(101, "Safari", 0.7, now - 120)}},
        BlameCase{"busy process and a whole unreadable core",
                  {process(101, "Safari", 1.5)},
                  1.0,
                  std::nullopt,
                  {"Safari is using 150% CPU.", "About 100% CPU is in " + unreadablePhrase + "."},
                  {process(101, "Safari", 1.5)}},
        BlameCase{"unreadable load above the busy process",
                  {process(101, "Safari", 0.6)},
                  1.2,
                  std::nullopt,
                  {"About 120% CPU is in " + unreadablePhrase + ".",
                   "Of the processes Quillmere can read, Safari uses the most (60%)."},
                  {process(101, "Safari", 0.6)}},
        BlameCase{"unreadable load and nobody busy",
                  {process(102, "Mail", 0.4)},
                  0.6,
                  std::nullopt,
                  {"About 60% CPU is in " + unreadablePhrase + "."},
                  {}},
        BlameCase{"all listed processes count as readable",
                  {process(101, "Safari", 0.6), process(102, "Mail", 0.4)},
                  0.9,
                  std::nullopt,
                  {"Safari is using 60% CPU."},
                  {process(101, "Safari", 0.6)}},
        BlameCase{"machine figure covers the unreadable load",
                  {process(101, "Safari", 0.6)},
                  0.9,
                  2.0,
                  {"Safari is using 60% CPU."},
                  {process(101, "Safari", 0.6)}}),
    blameCaseName);

// ---------------------------------------------------------------------------
// The sentence about the CPU no listed process accounts for.

struct UnreadableCase {
    const char* name;
    double unreadableCPU;
    // When the unreadable load became busy. Absent means there is no such stretch, and the
    // sentence gives no duration.
    std::optional<double> busySince;
    // Rate of processes that ended; from 30 on the sentence admits that they may be part of the
    // load.
    double endedPerMinute;
    std::string sentence;
    // Has a default so that rows without hidden processes can leave it out.
    bool hidesProcesses = false;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

// Lists no processes, so the unreadable load has nothing to compete with and its sentence stands
// alone.
class UnreadableSentence : public ::testing::TestWithParam<UnreadableCase> {};

// Compares the whole list of details, so a second sentence would fail the test as well as a wrong
// one.
TEST_P(UnreadableSentence, SaysHowMuchAndForHowLong) {
    const UnreadableCase& c = GetParam();
    ExplanationContext context;
    context.now = now;
    context.unreadableCPU = c.unreadableCPU;
    context.unreadableBusySince = c.busySince;
    context.endedPerMinute = c.endedPerMinute;
    context.hidesProcesses = c.hidesProcesses;
    const Explanation explanation =
        Explainer::explain(anomaly(FindingKind::cpuAnomaly, 0.85, 0.2), context);
    EXPECT_EQ(explanation.details, std::vector<std::string>{c.sentence});
}

// The duration appears from one whole minute on: now - 60 has it, now - 59 does not. A NaN start
// or rate fails its limit check and drops the clause. Shares are rounded to tens, so 1.25 reads as
// 130% and 7.8 as 780%. With hidden processes the longer phrase replaces the short one, and the
// clause about ended processes still follows it.
INSTANTIATE_TEST_SUITE_P(
    Explainer, UnreadableSentence,
    ::testing::Values(
        UnreadableCase{"not busy", 1.0, std::nullopt, 0,
                       "About 100% CPU is in " + unreadablePhrase + "."},
        UnreadableCase{"busy under a minute", 1.0, now - 59, 0,
                       "About 100% CPU is in " + unreadablePhrase + "."},
        UnreadableCase{"busy for a minute", 1.0, now - 60, 0,
                       "For 1 minute, about 100% CPU has been in " + unreadablePhrase + "."},
        UnreadableCase{"busy since a NaN", 1.0, nan, 0,
                       "About 100% CPU is in " + unreadablePhrase + "."},
        UnreadableCase{"many processes ended", 1.25, now - 7260, 30,
                       "For 2 hours 1 minute, about 130% CPU has been in " + unreadablePhrase +
                           endedPhrase + "."},
        UnreadableCase{"many processes ended, not busy for long", 1.0, std::nullopt, 45,
                       "About 100% CPU is in " + unreadablePhrase + endedPhrase + "."},
        UnreadableCase{"a few processes ended", 1.0, std::nullopt, 29.9,
                       "About 100% CPU is in " + unreadablePhrase + "."},
        UnreadableCase{"ended rate unknown", 1.0, std::nullopt, nan,
                       "About 100% CPU is in " + unreadablePhrase + "."},
        // hidepid or a PID namespace: busy processes of other users or of
        // the host are in the figure too.
        UnreadableCase{"processes hidden", 7.8, std::nullopt, 0,
                       "About 780% CPU is in " + withHiddenPhrase + ".", true},
        UnreadableCase{"processes hidden, busy for a minute", 7.8, now - 60, 0,
                       "For 1 minute, about 780% CPU has been in " + withHiddenPhrase + ".", true},
        UnreadableCase{"processes hidden, many ended", 7.8, std::nullopt, 30,
                       "About 780% CPU is in " + withHiddenPhrase + endedPhrase + ".", true}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Fans

struct FansCase {
    const char* name;
    // Changes the prepared context in place, so a row states just what differs from idle fans at a
    // known speed.
    std::function<void(ExplanationContext&)> setup;
    Explanation expected;
};

void PrintTo(const FansCase& c, std::ostream* out) {
    *out << c.name;
}

// The headline itself carries the reason here, unlike the CPU tables, where the reason sits in the
// details.
class FansExplanation : public ::testing::TestWithParam<FansCase> {};

TEST_P(FansExplanation, BlamesTheLoadOrThePowerComponent) {
    ExplanationContext context;
    context.now = now;
    // Told as 4200 rpm, the nearest ten. The evidence says 3333, so the headline shows which of
    // the two was used.
    context.fanRPM = 4195;
    // Has to run after the defaults are set, because one row clears the fan speed again.
    GetParam().setup(context);
    EXPECT_EQ(Explainer::explain(anomaly(FindingKind::fanSpinUp, 3333, 1800), context),
              GetParam().expected);
}

// Follows a headline that blames work outside the listed processes, in place of the usual "About
// ... CPU is in" sentence, which would repeat the figure.
const std::string tellApart =
    "That includes the kernel's own work, which Quillmere can't split by process.";

// The reasons are tried in order: unreadable load of at least a whole core that exceeds the
// readable load, then a process at half a core or more, then the largest power component from 5 W.
// If none applies, the headline gives just the speed. Throttling adds a clause to any of these
// forms, but being power limited does not.
INSTANTIATE_TEST_SUITE_P(
    Explainer, FansExplanation,
    ::testing::Values(
        FansCase{"unreadable load",
                 [](ExplanationContext& c) { c.unreadableCPU = 1.2; },
                 {"Fans are at 4200 rpm while work outside the listed processes uses about "
                  "120% CPU.",
                  {tellApart},
                  {}}},
        FansCase{"long unreadable load while throttling",
                 [](ExplanationContext& c) {
                     c.unreadableCPU = 1.2;
                     // 600 seconds ago, which turns "uses" into "has used ... for 10 minutes".
                     c.unreadableBusySince = now - 600;
                     // Above the rate of 30 a minute, so a sentence of its own mentions the ended
                     // processes.
                     c.endedPerMinute = 40;
                     c.throttleState = ThrottleAnalyzer::State::throttling;
                     // Less than the 1.2 that can't be read, so Safari isn't the reason but is
                     // still named last, and so becomes a culprit.
                     c.topCPU = {process(101, "Safari", 0.6)};
                 },
                 {"Fans are at 4200 rpm while work outside the listed processes has used "
                  "about 120% CPU for 10 minutes, and the chip is throttling.",
                  {tellApart, "Part of it may be processes that ended between readings.",
                   "Of the processes Quillmere can read, Safari uses the most (60%)."},
                  {process(101, "Safari", 0.6)}}},
        FansCase{"unreadable load with processes hidden",
                 [](ExplanationContext& c) {
                     c.unreadableCPU = 1.2;
                     c.hidesProcesses = true;
                 },
                 {"Fans are at 4200 rpm while work outside the listed processes uses about "
                  "120% CPU.",
                  {"That includes the kernel's own work and processes hidden from Quillmere; "
                   "Quillmere can't tell them apart."},
                  {}}},
        FansCase{"busy process",
                 [](ExplanationContext& c) { c.topCPU = {process(101, "Safari", 1.5, now - 120)}; },
                 {"Fans are at 4200 rpm because Safari has used 150% CPU for 2 minutes.",
                  {},
                  {process(101, "Safari", 1.5, now - 120)}}},
        FansCase{"busy process while throttling, a whole unreadable core",
                 [](ExplanationContext& c) {
                     // A whole core, but less than Safari's 1.5: the process becomes the reason
                     // and this load moves into the details.
                     c.unreadableCPU = 1.0;
                     c.throttleState = ThrottleAnalyzer::State::throttling;
                     c.topCPU = {process(101, "Safari", 1.5)};
                 },
                 {"Fans are at 4200 rpm because Safari is using 150% CPU and the chip is "
                  "throttling.",
                  {"About 100% CPU is in " + unreadablePhrase + "."},
                  {process(101, "Safari", 1.5)}}},
        FansCase{"unreadable load below a core is no reason",
                 [](ExplanationContext& c) {
                     // More than Safari uses, but short of a whole core, so it can't be the
                     // reason. With a process named it isn't mentioned in the details either.
                     c.unreadableCPU = 0.9;
                     c.topCPU = {process(101, "Safari", 0.6)};
                 },
                 {"Fans are at 4200 rpm because Safari is using 60% CPU.",
                  {},
                  {process(101, "Safari", 0.6)}}},
        FansCase{"some unreadable load and nobody busy",
                 [](ExplanationContext& c) { c.unreadableCPU = 0.7; },
                 {"Fans are at 4200 rpm.", {"About 70% CPU is in " + unreadablePhrase + "."}, {}}},
        FansCase{"process below half a core",
                 [](ExplanationContext& c) { c.topCPU = {process(101, "Safari", 0.49)}; },
                 {"Fans are at 4200 rpm.", {}, {}}},
        FansCase{"GPU below 5 W",
                 [](ExplanationContext& c) {
                     // The order is CPU, GPU, Neural Engine, whole system. The GPU leads the
                     // parts, but 4.9 W is below 5 W; the 12 W total is no reason in itself.
                     c.power = PowerObservation{2, 4.9, 0, 12};
                 },
                 {"Fans are at 4200 rpm.", {}, {}}},
        FansCase{"GPU below 5 W while throttling",
                 [](ExplanationContext& c) {
                     c.power = PowerObservation{2, 4.9, 0, 12};
                     c.throttleState = ThrottleAnalyzer::State::throttling;
                 },
                 {"Fans are at 4200 rpm and the chip is throttling.", {}, {}}},
        FansCase{"GPU at 5 W",
                 [](ExplanationContext& c) {
                     // Exactly 5 W is enough.
                     c.power = PowerObservation{2, 5, 0, 12};
                 },
                 {"Fans are at 4200 rpm because the GPU is drawing 5.0 W.", {}, {}}},
        FansCase{"GPU at 5 W while throttling",
                 [](ExplanationContext& c) {
                     c.power = PowerObservation{2, 5, 0, 12};
                     c.throttleState = ThrottleAnalyzer::State::throttling;
                 },
                 {"Fans are at 4200 rpm because the GPU is drawing 5.0 W, and the chip is "
                  "throttling.",
                  {},
                  {}}},
        FansCase{"equal components name the CPU",
                 [](ExplanationContext& c) {
                     // On a tie the earlier component wins, so the CPU is named before the GPU.
                     c.power = PowerObservation{6, 6, std::nullopt, std::nullopt};
                 },
                 {"Fans are at 4200 rpm because the CPU is drawing 6.0 W.", {}, {}}},
        FansCase{
            "power limited is not throttling",
            [](ExplanationContext& c) { c.throttleState = ThrottleAnalyzer::State::powerLimited; },
            {"Fans are at 4200 rpm.", {}, {}}},
        FansCase{"speed from the evidence without a fan reading",
                 [](ExplanationContext& c) { c.fanRPM.reset(); },
                 {"Fans are at 3330 rpm.", {}, {}}}),
    [](const ::testing::TestParamInfo<FansCase>& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Whole explanations of the other kinds, from a small context.

class ExplainerTest : public ::testing::Test {
protected:
    // Readings start out absent, so each test sets just what its sentences need.
    ExplainerTest() { context.now = now; }

    Explanation explain(const Finding& f) const { return Explainer::explain(f, context); }

    // Changed between the expectations of one test, so later steps build on what the earlier ones
    // left; reordering them can change the result.
    ExplanationContext context;
};

// cpuLoad stays unset, so the headline takes 0.85 from the evidence while the busiest process
// still comes from the context.
TEST_F(ExplainerTest, CPUAnomalyFallsBackToTheEvidenceWithoutALoadReading) {
    context.topCPU = {process(101, "Safari", 0.8)};
    EXPECT_EQ(explain(anomaly(FindingKind::cpuAnomaly, 0.85, 0.2)),
              (Explanation{"CPU is at 85%, well above its usual 20%.",
                           {"The busiest is Safari (80%)."},
                           {process(101, "Safari", 0.8)}}));
}

// The details come in a fixed order: component, energy user, unreadable load.
TEST_F(ExplainerTest, PowerNamesTheLargestComponentAndTheHungriestProcess) {
    // The last figure, 20 W for the system, replaces the 18 W of the evidence in the headline.
    context.power = PowerObservation{8, 3, 0.5, 20};
    context.topWatts = {drawing(201, "Photos", 4.2), drawing(202, "Music", 1)};
    // Busy enough to be named, but Photos passes the half-watt limit, so the energy sentence takes
    // the place of the CPU one and Safari is no culprit.
    context.topCPU = {process(101, "Safari", 0.8)};
    // A whole core of unreadable load is told even next to an energy sentence.
    context.unreadableCPU = 1.0;
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)),
              (Explanation{"Your computer is drawing 20.0 W, up from a usual 6.5 W.",
                           {"The CPU uses 8.0 W.", "Photos uses the most energy (4.2 W).",
                            "About 100% CPU is in " + unreadablePhrase + "."},
                           {drawing(201, "Photos", 4.2)}}));
}

TEST_F(ExplainerTest, PowerWithoutAPowerReadingUsesTheEvidence) {
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)),
              (Explanation{"Your computer is drawing 18.0 W, up from a usual 6.5 W.", {}, {}}));
    // A reading with nothing in it has to behave like no reading, not like a draw of 0 W.
    context.power = PowerObservation{};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)).headline,
              "Your computer is drawing 18.0 W, up from a usual 6.5 W.");
}

TEST_F(ExplainerTest, PowerTotalIsTheSystemFigureOrTheSumOfTheParts) {
    // A system figure of 0 is a reading and wins over the 5 W of the parts; testing it for nonzero
    // instead of presence would break this.
    context.power = PowerObservation{5, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)),
              (Explanation{"Your computer is drawing 0.0 W, up from a usual 6.5 W.",
                           {"The CPU uses 5.0 W."},
                           {}}));
    // Without a system figure the parts are added: 1 + 2 + 3 = 6 W.
    context.power = PowerObservation{1, 2, 3, std::nullopt};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)),
              (Explanation{"Your computer is drawing 6.0 W, up from a usual 6.5 W.",
                           {"The Neural Engine uses 3.0 W."},
                           {}}));
}

TEST_F(ExplainerTest, PowerFallsBackToTheCPUCulpritBelowHalfAWatt) {
    context.power = PowerObservation{6, 6, std::nullopt, 14};
    context.topCPU = {process(101, "Safari", 0.7)};
    // One expected result for two inputs: a draw below 0.5 W and an unknown draw must both lead to
    // the CPU sentence.
    const Explanation expected{"Your computer is drawing 14.0 W, up from a usual 6.5 W.",
                               {"The CPU uses 6.0 W.", "Safari is using 70% CPU."},
                               {process(101, "Safari", 0.7)}};

    context.topWatts = {drawing(201, "Photos", 0.4)};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)), expected);
    context.topWatts = {drawing(201, "Photos", std::nullopt)};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)), expected);
}

TEST_F(ExplainerTest, ANaNComponentIsNeverTheLargest) {
    // The NaN comes first, where a plain "greater than the best so far" loop would start from it
    // and never leave it.
    context.power = PowerObservation{nan, 3, std::nullopt, 14};
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, 18, 6.5)).details,
              std::vector<std::string>{"The GPU uses 3.0 W."});
}

TEST_F(ExplainerTest, SystemMemoryGrowthNamesTheLargestProcess) {
    // The last two figures are the times the growth spans: 8900 - 5000 = 3900 seconds, or 65
    // minutes.
    const LeakTrendDetector::Evidence growth{900, 0.9, 6 * gib, 9.5 * gib, 5000, 8900};
    const Finding f =
        finding(FindingKind::systemMemoryGrowth, FindingEvidence::leak(growth, std::nullopt), 5000);
    EXPECT_EQ(explain(f), (Explanation{"Memory use keeps growing: from 6.00 GB to 9.50 GB in 1 "
                                       "hour 5 minutes.",
                                       {},
                                       {}}));

    // The machine-wide finding blames whoever holds the most now. Its evidence names no process,
    // so before this line there is nobody to blame.
    context.topFootprint = {holding(103, "Xcode", 3.25 * gib), holding(101, "Safari", gib)};
    EXPECT_EQ(explain(f), (Explanation{"Memory use keeps growing: from 6.00 GB to 9.50 GB in 1 "
                                       "hour 5 minutes.",
                                       {"Xcode uses the most memory (3.25 GB)."},
                                       {holding(103, "Xcode", 3.25 * gib)}}));
}

// A culprit has to match the finding's whole key, pid and start, since the system can reuse a pid.
TEST_F(ExplainerTest, ProcessMemoryLeakBlamesOnlyThatProcessInstance) {
    const Culprit helper = holding(301, "Helper", 1.5 * gib);
    // The first figure is growth in bytes per second; a sixtieth of a mib gives 1.00 MB per
    // minute. The span of 2800 - 1000 seconds is the 30 minutes in the headline.
    const LeakTrendDetector::Evidence growth{mib / 60, 0.95, 200 * mib, 1.5 * gib, 1000, 2800};
    const Finding f = finding(FindingKind::processMemoryLeak,
                              FindingEvidence::leak(growth, "Helper"), 1000, helper.key);
    const std::string headline =
        "Helper keeps using more memory: from 200 MB to 1.50 GB in 30 minutes.";
    const std::string rate = "It grows by about 1.00 MB per minute, which can mean a memory leak.";

    // Xcode holds more memory but isn't the one that leaks, so being the largest must not make it
    // a culprit.
    context.topFootprint = {holding(103, "Xcode", 3 * gib), helper};
    EXPECT_EQ(explain(f), (Explanation{headline, {rate}, {helper}}));

    // The same pid, started again: another process.
    Culprit successor = helper;
    // Same pid and name, different start. The headline and rate still appear, because they come
    // from the evidence, but the culprit list stays empty.
    successor.key.start += 1;
    context.topFootprint = {holding(103, "Xcode", 3 * gib), successor};
    EXPECT_EQ(explain(f), (Explanation{headline, {rate}, {}}));
}

TEST_F(ExplainerTest, AShrinkingProcessGrowsByNothing) {
    // The negative slope is held at zero, since "grows by about" can't take a negative amount.
    const LeakTrendDetector::Evidence shrinking{-2 * mib, 0.9, 300 * mib, 200 * mib, 1000, 1100};
    const Finding f = finding(FindingKind::processMemoryLeak,
                              FindingEvidence::leak(shrinking, "Helper"), 1000, ProcessKey{1, 2});
    EXPECT_EQ(explain(f).details,
              std::vector<std::string>{
                  "It grows by about 0 B per minute, which can mean a memory leak."});
}

TEST_F(ExplainerTest, MemoryPressureTellsCompressionSwapAndTheLargestProcess) {
    // The details use the third and fourth figures, 1.5 GB compressed and 512 MB of swap; the
    // first two are not told.
    context.memory =
        MemoryObservation{14 * gib, 16 * gib, 1.5 * gib, 512 * mib, MemoryPressureLevel::critical};
    context.topFootprint = {holding(103, "Xcode", 3.25 * gib)};
    EXPECT_EQ(
        explain(finding(FindingKind::memoryPressure,
                        FindingEvidence::pressure(MemoryPressureLevel::critical))),
        (Explanation{"Memory pressure is high: your computer is short of memory and may slow down.",
                     {"1.50 GB is compressed and 512 MB of swap is in use.",
                      "Xcode uses the most memory (3.25 GB)."},
                     {holding(103, "Xcode", 3.25 * gib)}}));

    // With no swap in use its half of the sentence goes, and the verb changes to suit what
    // remains.
    context.memory->swapUsed = 0;
    context.topFootprint.clear();
    EXPECT_EQ(explain(finding(FindingKind::memoryPressure,
                              FindingEvidence::pressure(MemoryPressureLevel::warning))),
              (Explanation{"Memory pressure is elevated: your computer is compressing memory to "
                           "make room.",
                           {"1.50 GB is compressed."},
                           {}}));

    // Without a memory reading the compression sentence has no figures and is left out. A level of
    // normal in a finding still reads as elevated.
    context.memory.reset();
    EXPECT_EQ(explain(finding(FindingKind::memoryPressure,
                              FindingEvidence::pressure(MemoryPressureLevel::normal))),
              (Explanation{"Memory pressure is elevated: your computer is compressing memory to "
                           "make room.",
                           {},
                           {}}));
}

// An alert carries its level as a plain number, and the value decides, not the threshold.
TEST_F(ExplainerTest, MemoryPressureAlertIsHighFromLevelTwo) {
    const std::string high =
        "Memory pressure is high: your computer is short of memory and may slow down.";
    const std::string elevated =
        "Memory pressure is elevated: your computer is compressing memory to make room.";
    EXPECT_EQ(explain(alert(AlertRule::Kind::memoryPressure, 2, 2)).headline, high);
    // Not rounded up: 1.9 is below 2 and stays elevated.
    EXPECT_EQ(explain(alert(AlertRule::Kind::memoryPressure, 1, 1.9)).headline, elevated);
    EXPECT_EQ(explain(alert(AlertRule::Kind::memoryPressure, 1, 1)).headline, elevated);
}

TEST_F(ExplainerTest, ThrottlingComparesWithTheUsualSpeed) {
    // Speed now and usual speed are fractions: 0.6 / 0.9 gives 67%. The GPU's 0.35 is told as a
    // share of the time.
    const ThrottleAnalyzer::Evidence slowed{0.6, 0.9, 0.35, true, true, now - 100};
    context.topCPU = {process(101, "Safari", 0.7)};
    EXPECT_EQ(
        explain(throttlingFinding(slowed)),
        (Explanation{"The chip is throttling to stay cool, so apps run slower.",
                     {"Performance cores run at 67% of their usual speed under thermal "
                      "pressure.",
                      "The GPU is thermally limited 35% of the time.", "Safari is using 70% CPU."},
                     {process(101, "Safari", 0.7)}}));

    // A cluster reading without its highest frequency gives no megahertz.
    context.clusters = ClusterObservation{2000, std::nullopt, 0.9};
    EXPECT_EQ(explain(throttlingFinding(slowed)).details.front(),
              "Performance cores run at 67% of their usual speed under thermal pressure.");

    // With the highest frequency known both speeds are told in GHz. The current one is 1937 MHz,
    // or 1.94; the usual one is 0.9 of 3228, about 2905 MHz, or 2.91.
    context.clusters = ClusterObservation{1937, 3228, 0.9};
    EXPECT_EQ(explain(throttlingFinding(slowed)).details.front(),
              "Performance cores run at 1.94 GHz instead of 2.91 GHz under thermal pressure.");
}

TEST_F(ExplainerTest, ThrottlingWithAZeroReferenceIsClampedToAHundredPercent) {
    // Dividing 0.5 by a usual speed of 0 gives infinity, which would have no text, so the ratio is
    // clamped first.
    const ThrottleAnalyzer::Evidence slowed{0.5, 0, std::nullopt, true, false, now - 100};
    EXPECT_EQ(explain(throttlingFinding(slowed)).details,
              std::vector<std::string>{
                  "Performance cores run at 100% of their usual speed under thermal pressure."});
}

TEST_F(ExplainerTest, ThrottlingLeavesOutWhatWasNotSlowedOrNotMeasured) {
    // Both slowdown flags are off, so the measured figures stay untold.
    EXPECT_EQ(explain(throttlingFinding({0.6, 0.9, 0.35, false, false, now - 100})).details,
              std::vector<std::string>{});
    // The reverse: the flags are set but the figures are missing, so there is nothing to put into
    // a sentence.
    EXPECT_EQ(explain(throttlingFinding({std::nullopt, 0.9, std::nullopt, true, true, now - 100}))
                  .details,
              std::vector<std::string>{});
}

TEST_F(ExplainerTest, CPUAlertSaysForHowLongTheLoadHasBeenAbove) {
    context.topCPU = {process(101, "Safari", 0.8)};
    // The start of the finding gives the duration, 360 seconds or 6 minutes. The headline tells
    // the threshold of 90%, not the 97% reached.
    EXPECT_EQ(explain(alert(AlertRule::Kind::cpuAbove, 0.9, 0.97, now - 360)),
              (Explanation{"CPU has been above 90% for 6 minutes.",
                           {"The busiest is Safari (80%)."},
                           {process(101, "Safari", 0.8)}}));
}

TEST_F(ExplainerTest, BatteryAlertNamesTheHungriestProcessFromHalfAWatt) {
    // The headline tells the value, 8%, and not the threshold of 10%.
    const Finding low = alert(AlertRule::Kind::batteryBelow, 0.1, 0.08);
    const std::string headline = "Battery is at 8%. Connect your computer to power.";

    // Exactly half a watt is enough; the 0.4 below is not, and then there is no detail at all.
    context.topWatts = {drawing(201, "Photos", 0.5)};
    EXPECT_EQ(explain(low), (Explanation{headline,
                                         {"Photos uses the most energy (0.5 W)."},
                                         {drawing(201, "Photos", 0.5)}}));
    context.topWatts = {drawing(201, "Photos", 0.4)};
    EXPECT_EQ(explain(low), (Explanation{headline, {}, {}}));
    context.topWatts.clear();
    EXPECT_EQ(explain(low), (Explanation{headline, {}, {}}));
}

// Broken or absurd readings must still give a full sentence, with the dash where a figure has no
// text.
TEST_F(ExplainerTest, NumbersThatAreNotFiniteStillGiveAHeadline) {
    EXPECT_EQ(explain(anomaly(FindingKind::cpuAnomaly, nan, nan)).headline,
              "CPU is at " + dash + ", well above its usual " + dash + ".");
    // The headline holds the machine's load between 0% and 100%, whereas shareText by itself has
    // no cap.
    EXPECT_EQ(explain(anomaly(FindingKind::cpuAnomaly, 1e300, -1e300)).headline,
              "CPU is at 100%, well above its usual 0%.");
    // Neither the infinite speed nor the usual speed of 0 can serve as a reason, so the sentence
    // ends after the dash.
    EXPECT_EQ(explain(anomaly(FindingKind::fanSpinUp, inf, 0)).headline,
              "Fans are at " + dash + ".");
    EXPECT_EQ(explain(anomaly(FindingKind::powerAnomaly, nan, inf)).headline,
              "Your computer is drawing " + dash + ", up from a usual " + dash + ".");
    // A start at minus infinity makes the duration infinite, which ends at the cap of
    // durationText.
    EXPECT_EQ(explain(alert(AlertRule::Kind::cpuAbove, 0.9, 1, -inf)).headline,
              "CPU has been above 90% for 150119987579016 hours 32 minutes.");
    // NaN has no size and gives the dash, minus infinity is held at 0 B, and a NaN start makes a
    // NaN duration, which reads as less than a minute.
    const LeakTrendDetector::Evidence broken{nan, nan, nan, -inf, nan, 100};
    EXPECT_EQ(explain(finding(FindingKind::systemMemoryGrowth,
                              FindingEvidence::leak(broken, std::nullopt)))
                  .headline,
              "Memory use keeps growing: from " + dash + " to 0 B in less than a minute.");
}

// Process names come from other programs: whatever they hold is carried into
// the sentences as it is, never read as a format.
TEST_F(ExplainerTest, ProcessNamesAreCarriedAsPlainText) {
    // Mixes quotes, a line break, printf and brace placeholders, and bytes that aren't valid
    // UTF-8. A name used as a format string, or one that was cleaned up, would no longer match.
    const std::string name = "say \"hi\"\nnext %s %n {} {0}\xFF\xFE\xC3";
    const Culprit odd = process(401, name, 0.9, now - 120);

    context.topCPU = {odd};
    EXPECT_EQ(explain(anomaly(FindingKind::cpuAnomaly, 0.85, 0.2)).details,
              std::vector<std::string>{"The busiest is " + name + " (90%)."});
    EXPECT_EQ(explain(anomaly(FindingKind::fanSpinUp, 3000, 1500)).headline,
              "Fans are at 3000 rpm because " + name + " has used 90% CPU for 2 minutes.");

    // More than the 0.9 of the process, so the name moves into the sentence about readable
    // processes, which has to carry it unchanged too.
    context.unreadableCPU = 1.5;
    EXPECT_EQ(explain(throttlingFinding(nothingSlowed)).details.back(),
              "Of the processes Quillmere can read, " + name + " uses the most (90%).");

    const LeakTrendDetector::Evidence growth{mib / 60, 0.95, 200 * mib, 1.5 * gib, 1000, 2800};
    // Here the name comes from the evidence and not from a listed process, a separate way into the
    // headline.
    EXPECT_EQ(explain(finding(FindingKind::processMemoryLeak, FindingEvidence::leak(growth, name),
                              1000, odd.key))
                  .headline,
              name + " keeps using more memory: from 200 MB to 1.50 GB in 30 minutes.");
}

}  // namespace
}  // namespace quillmere
