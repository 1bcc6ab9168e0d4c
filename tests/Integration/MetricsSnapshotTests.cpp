/*
 * Checks the copies a MetricsSnapshot can make of itself and the names of its sections. redacted
 * gives a copy without process names and headlines, and droppingNonFiniteValues gives one without
 * NaN or infinity. Most tests start from testing::fullSnapshot, change one thing, and compare
 * whole snapshots, so an unwanted change elsewhere also fails. The expected values rely on the
 * contents of that sample, such as its three insights and two fans.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"
#include "tests/Integration/SnapshotSamples.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares with the literal 1 and not just with currentVersion, so raising the version fails here
// until this test is changed too.
TEST(MetricsSnapshot, InitialiserSetsTheCurrentVersion) {
    EXPECT_EQ(MetricsSnapshot(5).version, 1);
    EXPECT_EQ(MetricsSnapshot::currentVersion, 1);
}

// Equality goes down to the doubles, and NaN differs even from itself. A snapshot that still holds
// NaN can therefore never satisfy EXPECT_EQ, which the table of non-finite values below depends
// on.
TEST(MetricsSnapshot, NaNNeverCompareEqual) {
    MetricsSnapshot a(nan);
    EXPECT_NE(a, a);
    MetricsSnapshot b(1, S::CPU{0.1, 0.1, 0.1, std::nullopt});
    MetricsSnapshot c = b;
    EXPECT_EQ(b, c);
    // clusters is an optional list. In b it has no value, while here it holds a list of length
    // zero, and the two must not compare equal.
    c.cpu->clusters = std::vector<S::Cluster>{};
    EXPECT_NE(b, c) << "an empty list differs from an absent one";
}

TEST(MetricsSnapshotRedaction, RemovesEveryProcessNameAndHeadline) {
    auto snapshot = testing::fullSnapshot();
    // The original is read again below as the state before redaction, so redacted must return a
    // copy and leave it alone.
    auto redacted = snapshot.redacted();

    EXPECT_FALSE(redacted.topProcesses.has_value());
    ASSERT_TRUE(redacted.insights.has_value());
    // Has to be an ASSERT, since the loop indexes both lists up to 2.
    ASSERT_EQ(redacted.insights->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& before = (*snapshot.insights)[i];
        const auto& after = (*redacted.insights)[i];
        EXPECT_FALSE(after.headline.has_value());
        EXPECT_EQ(after.kind, before.kind);
        EXPECT_EQ(after.severity, before.severity);
        EXPECT_EQ(after.since, before.since);
    }
    // Everything else is untouched.
    auto expected = snapshot;
    // Applies the two expected changes to a copy of the original. The insights may be taken from
    // the result because the loop has just checked their fields one by one.
    expected.topProcesses.reset();
    expected.insights = redacted.insights;
    EXPECT_EQ(redacted, expected);
}

// Redaction must not turn an absent list into an empty one or the reverse, as the two compare
// unequal.
TEST(MetricsSnapshotRedaction, KeepsAbsentAndEmptyInsightsAsTheyAre) {
    MetricsSnapshot none(1);
    EXPECT_FALSE(none.redacted().insights.has_value());
    MetricsSnapshot empty(1);
    empty.insights = std::vector<S::Insight>{};
    ASSERT_TRUE(empty.redacted().insights.has_value());
    EXPECT_TRUE(empty.redacted().insights->empty());
}

struct DropCase {
    const char* name;
    std::function<void(MetricsSnapshot&)> spoil;   // puts a non-finite number in
    std::function<void(MetricsSnapshot&)> expect;  // what the cleaned copy must be
};

class DroppingNonFiniteValues : public ::testing::TestWithParam<DropCase> {};

// Builds two fresh samples, spoils one and edits the other by hand into the expected result. The
// expected one must end up with finite numbers only, or the comparison could not succeed.
TEST_P(DroppingNonFiniteValues, FollowsTheFieldRules) {
    auto snapshot = testing::fullSnapshot();
    GetParam().spoil(snapshot);
    auto expected = testing::fullSnapshot();
    GetParam().expect(expected);
    EXPECT_EQ(snapshot.droppingNonFiniteValues(), expected);
}

// The rule depends on where the bad number sits. A number its section cannot do without removes
// the section: an infinite cpu->user drops the CPU with its clusters. An optional number just
// becomes absent, as with frequencyMHz. A bad entry in a list is removed and its neighbours stay.
// The time can be neither absent nor removed, so it becomes 0. FanWithNaNRpm spoils index 1 and
// expects pop_back, which fits because the sample has two fans.
INSTANTIATE_TEST_SUITE_P(
    Fields, DroppingNonFiniteValues,
    ::testing::Values(
        DropCase{"TimeBecomesZero", [](S& s) { s.time = nan; }, [](S& s) { s.time = 0; }},
        DropCase{"CPUUserInfiniteDropsTheSectionWithClusters", [](S& s) { s.cpu->user = inf; },
                 [](S& s) { s.cpu.reset(); }},
        DropCase{"ClusterWithNaNActiveIsRemoved", [](S& s) { (*s.cpu->clusters)[0].active = nan; },
                 [](S& s) { s.cpu->clusters->erase(s.cpu->clusters->begin()); }},
        DropCase{"ClusterFrequencyMadeAbsent",
                 [](S& s) { (*s.cpu->clusters)[0].frequencyMHz = -inf; },
                 [](S& s) { (*s.cpu->clusters)[0].frequencyMHz.reset(); }},
        DropCase{"AnyMemoryNumberDropsMemory", [](S& s) { s.memory->swapUsed = nan; },
                 [](S& s) { s.memory.reset(); }},
        DropCase{"NetworkRate", [](S& s) { s.network->sentPerSecond = inf; },
                 [](S& s) { s.network.reset(); }},
        DropCase{"BatteryCharge", [](S& s) { s.battery->charge = nan; },
                 [](S& s) { s.battery.reset(); }},
        DropCase{"PowerKeepsTheOthers", [](S& s) { s.power->gpu = nan; },
                 [](S& s) { s.power->gpu.reset(); }},
        DropCase{"PowerStaysWhenAllFourGo",
                 [](S& s) {
                     // The four components are optional, so the section stays present with nothing
                     // in it. It must equal Power{} and not an absent power.
                     s.power = S::Power{nan, inf, -inf, nan};
                 },
                 [](S& s) { s.power = S::Power{}; }},
        DropCase{"HottestTemperature", [](S& s) { s.thermal->hottestCelsius = inf; },
                 [](S& s) { s.thermal->hottestCelsius.reset(); }},
        DropCase{"GPUActiveDropsGPU", [](S& s) { s.gpu->active = nan; },
                 [](S& s) { s.gpu.reset(); }},
        DropCase{"GPUFrequencyMadeAbsent", [](S& s) { s.gpu->frequencyMHz = nan; },
                 [](S& s) { s.gpu->frequencyMHz.reset(); }},
        DropCase{"FanWithNaNRpm", [](S& s) { (*s.fans)[1].rpm = nan; },
                 [](S& s) { s.fans->pop_back(); }},
        DropCase{"InsightWithInfiniteSince", [](S& s) { (*s.insights)[0].since = inf; },
                 [](S& s) { s.insights->erase(s.insights->begin()); }},
        DropCase{"ProcessWithNaNMemory", [](S& s) { (*s.topProcesses)[0].memory = nan; },
                 [](S& s) { s.topProcesses->erase(s.topProcesses->begin()); }},
        DropCase{"EmptyListsStayEmpty",
                 [](S& s) {
                     // Cleaning filters the lists and must not treat an empty result as an absent
                     // section.
                     s.fans = std::vector<S::Fan>{};
                     s.insights = std::vector<S::Insight>{};
                 },
                 [](S& s) {
                     s.fans = std::vector<S::Fan>{};
                     s.insights = std::vector<S::Insight>{};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotSection, RawValuesAreExactAndCaseSensitive) {
    // The raw value is "processes" although the snapshot field is called topProcesses, and the
    // field name is refused below.
    EXPECT_EQ(parseSnapshotSection("processes"), SnapshotSection::processes);
    EXPECT_EQ(parseSnapshotSection("Processes"), std::nullopt);
    EXPECT_EQ(parseSnapshotSection("topProcesses"), std::nullopt);
    EXPECT_EQ(parseSnapshotSection(""), std::nullopt);
    // A section whose raw value and parser disagree fails this round trip, including one added
    // later to allSnapshotSections.
    for (auto section : allSnapshotSections) {
        EXPECT_EQ(parseSnapshotSection(rawValue(section)), section);
    }
}

TEST(SnapshotSection, AllCasesInOrderAndStandardLacksProcesses) {
    std::string joined;
    for (auto section : allSnapshotSections) {
        joined += std::string(rawValue(section)) + " ";
    }
    // The trailing blank comes from the loop, which adds one after each name.
    EXPECT_EQ(joined, "cpu memory network battery power thermal gpu fans insights processes ");
    const auto& standard = standardSnapshotSections();
    // Nine of the ten sections: processes is the one left out.
    EXPECT_EQ(standard.size(), 9u);
    EXPECT_FALSE(standard.contains(SnapshotSection::processes));
    EXPECT_TRUE(standard.contains(SnapshotSection::insights));
}

}  // namespace
}  // namespace quillmere
