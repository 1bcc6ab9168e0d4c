/*
 * Checks the conversions that turn raw cluster, fan and process samples into `SystemUpdate` and
 * `ProcessesObservation` values. Most tests walk a table: each row builds a sample, passes it
 * through one conversion and compares the whole result, with the row's name in the trace. The
 * thread running through them is the difference between a measured zero and no reading at all,
 * which must come out as an empty optional. No state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "App/Recording/InsightInputs.h"

namespace quillmere {
namespace {

CPUCluster cluster(CoreKind kind, std::optional<double> mhz, std::optional<double> maxMHz,
                   double residency) {
    return {.name = "C", .kind = kind, .frequencyMHz = mhz, .maxFrequencyMHz = maxMHz,
            .activeResidency = residency};
}

TEST(InsightInputsTests, ClustersSummariseThePerformanceClassOnly) {
    struct Case {
        const char* name;
        std::vector<CPUCluster> clusters;
        std::optional<ClusterObservation> expected;
    };
    // Frequency is weighted by activity: (4000 * 1 + 2000 * 0.25) / 1.25 = 3600 MHz in the super
    // core row, while activity is the plain mean, 1.25 / 2 = 0.625. When every weight is 0 there
    // is nothing to divide by, so the frequency is absent although the maximum is still known. The
    // 9999 MHz efficiency cluster would show up at once as the maximum if it were let in.
    const std::vector<Case> cases = {
        {"no clusters", {}, std::nullopt},
        {"only efficiency and unknown clusters",
         {cluster(CoreKind::efficiency, 2000, 2400, 0.8), cluster(CoreKind::unknown, 1000, 1000, 1)},
         std::nullopt},
        {"activity-weighted frequency, largest known maximum, plain mean of activity",
         {cluster(CoreKind::performance, 3000, 3500, 0.5), cluster(CoreKind::performance, 1000, std::nullopt, 0.5),
          cluster(CoreKind::efficiency, 500, 9999, 1)},
         ClusterObservation{2000.0, 3500.0, 0.5}},
        {"super cores count as performance class",
         {cluster(CoreKind::superCore, 4000, 4500, 1), cluster(CoreKind::performance, 2000, 3000, 0.25)},
         ClusterObservation{(4000.0 + 500.0) / 1.25, 4500.0, 0.625}},
        {"all idle: no frequency, activity 0",
         {cluster(CoreKind::performance, 3000, 3500, 0), cluster(CoreKind::performance, 2000, 3000, 0)},
         ClusterObservation{std::nullopt, 3500.0, 0.0}},
        {"a cluster without a frequency still counts towards activity",
         {cluster(CoreKind::performance, 3000, std::nullopt, 0.25), cluster(CoreKind::performance, std::nullopt, std::nullopt, 0.75)},
         ClusterObservation{3000.0, std::nullopt, 0.5}},
        {"no known frequency at all",
         {cluster(CoreKind::performance, std::nullopt, std::nullopt, 0.6)},
         ClusterObservation{std::nullopt, std::nullopt, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto update = InsightInputs::clusters({c.clusters});
        // Without a cluster of the performance class there is no update at all, rather than an
        // update full of empty fields.
        if (!c.expected) {
            EXPECT_FALSE(update.has_value());
            continue;
        }
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(*update, SystemUpdate::clusters(*c.expected));
    }
}

TEST(InsightInputsTests, FansReportTheFastest) {
    struct Case {
        const char* name;
        std::vector<double> rpms;
        std::optional<double> maximum;
    };
    // An empty fan list still yields an update, one that carries no maximum; a stopped fan is a
    // real reading of 0.
    const std::vector<Case> cases = {
        {"no fans", {}, std::nullopt},
        {"one stopped fan", {0}, 0.0},
        {"fastest wherever it stands", {1200, 4800, 2000}, 4800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorsSample sample;
        for (double rpm : c.rpms) {
            sample.fans.push_back({.index = static_cast<std::int64_t>(sample.fans.size()), .rpm = rpm});
        }
        EXPECT_EQ(InsightInputs::fans(sample), SystemUpdate::fans(c.maximum));
    }
}

TEST(InsightInputsTests, ProcessListingKeepsEveryRowInOrder) {
    ProcessListing listing;
    // The rows are sorted neither by pid nor by falling CPU, so any such reordering would show.
    // The float figures are exact in binary, which lets them be compared with doubles without a
    // tolerance.
    listing.rows = {
        {.pid = 40, .start = 7, .name = "zsh", .cpu = 0.25f, .footprint = 1'000'000, .watts = 0},
        {.pid = 12, .start = 3, .name = "pid 12", .cpu = 1.5f, .footprint = 0, .watts = 2.5f},
    };
    listing.machineCPU = 1.75f;
    listing.otherCPU = 0.125f;
    listing.endedCount = 3;
    listing.elapsedSeconds = 30;
    listing.endedPerMinute = 4;  // the minute's count, not the pair's rate of 6
    listing.hidesProcesses = true;

    const ProcessesObservation observation = InsightInputs::processes(listing, 1234.5, true);
    EXPECT_EQ(observation.time, 1234.5);
    // Stops the test here if rows were dropped, since the next lines index into the vector.
    ASSERT_EQ(observation.processes.size(), 2u);
    EXPECT_EQ(observation.processes[0],
              (ProcessObservation{{40, 7}, "zsh", 0.25, 1'000'000.0, 0.0}));
    EXPECT_EQ(observation.processes[1], (ProcessObservation{{12, 3}, "pid 12", 1.5, 0.0, 2.5}));
    EXPECT_EQ(observation.unreadableCPU, 0.125);
    EXPECT_EQ(observation.endedPerMinute, 4);
    EXPECT_EQ(observation.machineCPU, 1.75);
    EXPECT_TRUE(observation.hidesProcesses);

    // Where no process's energy is measured, its watts are no reading: no
    // culprit may carry 0 W as if it had been measured.
    const ProcessesObservation unmeasured = InsightInputs::processes(listing, 1234.5, false);
    ASSERT_EQ(unmeasured.processes.size(), 2u);
    EXPECT_EQ(unmeasured.processes[0].watts, std::nullopt);
    EXPECT_EQ(unmeasured.processes[1].watts, std::nullopt);
    EXPECT_EQ(unmeasured.processes[0].cpu, 0.25) << "the measured figures stay";
}

TEST(InsightInputsTests, ProcessListingEdgeValues) {
    struct Case {
        const char* name;
        double endedPerMinute;
        float machineCPU;
        double observed;
        std::optional<double> machine;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count and the CPU figure treat bad input differently: a negative or NaN count becomes 0,
    // whereas a NaN or infinite CPU becomes an absent value. A CPU of 0 is valid and has to stay
    // 0.0.
    const std::vector<Case> cases = {
        {"nothing ended", 0, 0.5f, 0, 0.5},
        {"a negative count counts as none", -1, 0.5f, 0, 0.5},
        {"a count that is no number counts as none", std::nan(""), 0.5f, 0, 0.5},
        {"not-a-number CPU is absent", 0, nan, 0, std::nullopt},
        {"infinite CPU is absent", 0, inf, 0, std::nullopt},
        {"the minute's count passes as it is", 30, 0, 30, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessListing listing;
        listing.endedPerMinute = c.endedPerMinute;
        listing.machineCPU = c.machineCPU;
        const ProcessesObservation observation = InsightInputs::processes(listing, 0);
        EXPECT_EQ(observation.endedPerMinute, c.observed);
        EXPECT_EQ(observation.machineCPU, c.machine);
        EXPECT_TRUE(observation.processes.empty());
    }
}

}  // namespace
}  // namespace quillmere
