/*
 * Checks the short lists of recent values behind the widgets' trend lines. Snapshots go in through
 * append, which adds a value to a series only where the snapshot has a usable one; widgetTrends
 * then turns the lists into small whole-number levels. The last tests cover the seed: the keys of
 * the recorded series it belongs to, and load, which must answer with an empty seed when there is
 * no history to read.
 */
#include "App/Publishing/TrendSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/RecordedSeries.h"
#include "Platform/ManualExecutor.h"
#include "Store/HistoryReader.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

using Power = MetricsSnapshot::Power;

MetricsSnapshot withPower(Power power) {
    MetricsSnapshot snapshot(0);
    snapshot.power = power;
    return snapshot;
}

TEST(TrendSamples, PowerTakesSystemElseCPUPlusGPUElseNothing) {
    struct Case {
        const char* name;
        Power power;
        std::vector<double> expected;
    };
    // The parts count only from the CPU up: 2.0 + 1.5 gives 3.5, but 1.5 for the GPU alone gives
    // no value.
    const Case cases[] = {
        {"system wins over the parts", {2.0, 1.0, 0.5, 9.0}, {9.0}},
        {"CPU alone", {2.0, std::nullopt, std::nullopt, std::nullopt}, {2.0}},
        {"CPU and GPU", {2.0, 1.5, std::nullopt, std::nullopt}, {3.5}},
        {"GPU alone adds nothing", {std::nullopt, 1.5, std::nullopt, std::nullopt}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrendSamples samples;
        samples.append(withPower(c.power));
        EXPECT_EQ(samples.power, c.expected);
    }
}

TEST(TrendSamples, MemoryNeedsAPositiveTotalAndKeepsTheLastOne) {
    TrendSamples samples;
    MetricsSnapshot snapshot(0);
    snapshot.memory = MetricsSnapshot::Memory{8e9, 2e9, 0, 0, 0, 0, 0, 0, "normal"};
    samples.append(snapshot);
    // With a total of zero the used 3e9 is not kept either, so the list still has one value and
    // the total stays at 8e9.
    snapshot.memory->total = 0;
    snapshot.memory->used = 3e9;
    samples.append(snapshot);
    EXPECT_EQ(samples.memory, std::vector<double>{2e9});
    EXPECT_EQ(samples.memoryTotal, std::optional<double>(8e9));
}

TEST(TrendSamples, MissingSectionsAddNothingAndNetworkKeepsOnlyTheReceivedRate) {
    TrendSamples samples;
    MetricsSnapshot snapshot(0);
    snapshot.network = MetricsSnapshot::Network{1200, 99};
    samples.append(snapshot);
    EXPECT_TRUE(samples.cpu.empty());
    EXPECT_TRUE(samples.memory.empty());
    EXPECT_EQ(samples.network, std::vector<double>{1200});
}

TEST(TrendSamples, ListsKeepTheNewestSixty) {
    TrendSamples samples;
    MetricsSnapshot snapshot(0);
    // The values run from 0.00 to 0.60, which is 61 of them. The last one pushes out the oldest,
    // so 0.01 is then at the front.
    for (int i = 0; i < 61; ++i) {
        snapshot.cpu = MetricsSnapshot::CPU{i / 100.0, 0, 0, std::nullopt};
        samples.append(snapshot);
    }
    ASSERT_EQ(samples.cpu.size(), 60u);
    EXPECT_EQ(samples.cpu.front(), 0.01);
    EXPECT_EQ(samples.cpu.back(), 0.60);
}

TEST(TrendSamples, WidgetTrendsScaleCPUToOneAndMemoryToItsTotal) {
    TrendSamples samples;
    // Levels run up to 255: 0.5 gives 127.5, rounded to 128. Memory is divided by its total, so 4
    // of 16 gives 63.75 and level 64, and 8 of 16 gives 128.
    samples.cpu = {0.0, 0.5};
    samples.memory = {4.0, 8.0};
    samples.network = {1.0};
    // The NaN must not spoil the scale: the maximum comes from the finite values, here 4.0.
    samples.power = {1.0, 4.0, std::numeric_limits<double>::quiet_NaN()};
    auto trends = samples.widgetTrends();
    ASSERT_TRUE(trends.cpu);
    EXPECT_EQ(trends.cpu->levels, (std::vector<std::uint8_t>{0, 128}));
    EXPECT_FALSE(trends.memory) << "no total yet: seeded lists wait for a live snapshot";
    EXPECT_FALSE(trends.network) << "fewer than two values";
    ASSERT_TRUE(trends.power);
    EXPECT_EQ(trends.power->maximum, 4.0);

    samples.memoryTotal = 16.0;
    trends = samples.widgetTrends();
    ASSERT_TRUE(trends.memory);
    EXPECT_EQ(trends.memory->levels, (std::vector<std::uint8_t>{64, 128}));
}

TEST(TrendSamples, HistoryKeysAreTheRecordedOnes) {
    // Each key is compared in full, down to its last number, and the place in the list matters:
    // CPU, memory, network, power.
    const auto& keys = widgetHistoryKeys();
    EXPECT_EQ(keys[0], (SeriesKey{"cpu", "total", "", "fraction", 0.0001}));
    EXPECT_EQ(keys[1], (SeriesKey{"memory", "used", "", "bytes", 1.0}));
    EXPECT_EQ(keys[2], (SeriesKey{"network", "in", "", "bytes/s", 1.0}));
    EXPECT_EQ(keys[3], (SeriesKey{"power", "system", "", "watts", 0.001}));
}

TEST(TrendSamples, LoadWithoutAControllerIsEmptyAtOnce) {
    auto main = std::make_shared<ManualExecutor>();
    std::optional<TrendSamples> result;
    // The callback has to run inside this call: the executor is never run here, so a posted answer
    // would leave `result` empty.
    TrendSamples::load(nullptr, nullptr, 1e9, main, [&](TrendSamples s) { result = s; });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isEmpty());
    EXPECT_FALSE(result->memoryTotal);
}

// A controller that only reads: history in a folder that cannot exist, so
// every query fails.
TEST(TrendSamples, LoadGivesAnEmptySeedWhenRecordingIsOffOrTheQueryFails) {
    testing::TemporaryDirectory directory;
    // A plain file takes the place of the parent folder, so the history folder below it can be
    // neither opened nor created.
    std::ofstream(directory.path() / "file") << "x";
    const HistoryLocation location(directory.path() / "file" / "history");
    auto main = std::make_shared<ManualExecutor>();
    auto settings = std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
    HistoryController::Dependencies d;
    d.settings = settings;
    d.main = main;
    d.location = location;
    d.reader = HistoryReader::make(location, main);
    auto controller = HistoryController::make(std::move(d));

    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording on, query fails" : "recording off");
        settings->setHistoryEnabled(recording);
        std::optional<TrendSamples> result;
        TrendSamples::load(controller, settings, 1.7e9, main, [&](TrendSamples s) { result = s; });
        main->runUntilIdle();
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, TrendSamples{});
    }
}

}  // namespace
}  // namespace quillmere
