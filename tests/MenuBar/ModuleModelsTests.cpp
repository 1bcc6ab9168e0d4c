/*
 * Checks the registry of module models, the compact CPU and memory item built on two of them, and
 * the extractors that turn a sample into plain numbers. Models are built against a scheduler
 * harness whose list of active metrics shows whether anything is subscribed; building a model
 * subscribes nothing, and a lease does. Readings are pushed straight into a model's feed, so
 * content, status and observers can be tested without sampling. The extractor tests need no
 * scheduler: they pass hand-made samples through the functions and compare the resulting floats.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/CompactModel.h"
#include "App/Models/DiskModels.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/SiliconModels.h"
#include "App/Recording/InsightsFeeds.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/MenuBar/ModelTestSupport.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::SchedulerHarness;
using CPUReading = MetricReading<CPULoad>;
using MemoryReading = MetricReading<MemoryUsage>;

// Creating the models must stay free of side effects: no metric becomes active and the running
// applications are not queried. Sampling is left to whoever takes a lease.
TEST(ModuleModelsTest, BuildingTheRegistrySamplesNothing) {
    SchedulerHarness harness;
    auto applications = std::make_shared<testing::FakeRunningApplications>();
    ModuleModels models(harness.scheduler, harness.executor, applications);

    EXPECT_TRUE(harness.activeMetrics().empty());
    EXPECT_TRUE(applications->queries.empty());
    // These are ASSERTs because the pointers are dereferenced or compared below; with null on both
    // sides, the equality checks would pass without proving anything.
    ASSERT_TRUE(models.cpu && models.memory && models.network && models.battery && models.sensors &&
                models.processes && models.processList);
    ASSERT_TRUE(models.silicon.clusters && models.silicon.gpu && models.silicon.power &&
                models.silicon.thermal && models.silicon.sensors);
    ASSERT_TRUE(models.disk.disk && models.disk.available);
    // The sensors item reads the registry's own silicon feeds.
    EXPECT_EQ(models.sensors->sensorsModel(), models.silicon.sensors);
    EXPECT_EQ(models.sensors->thermalModel(), models.silicon.thermal);

    // Copying the registry copies the shared pointers, not the models, so both copies work with
    // the same CPU model and its feed.
    ModuleModels copy = models;
    EXPECT_EQ(copy.cpu, models.cpu);
}

// Addresses are compared, not contents: a controller listening to an equal but separate feed would
// never see the readings the registry's models receive. The battery feed is the one optional entry
// and is null when the flag says there is no battery, even though the registry still has a battery
// model.
TEST(ModuleModelsTest, TheInsightsControllerListensToTheRegistrysOwnFeeds) {
    SchedulerHarness harness;
    ModuleModels models(harness.scheduler, harness.executor,
                        std::make_shared<testing::FakeRunningApplications>());
    for (const bool hasBattery : {true, false}) {
        SCOPED_TRACE(hasBattery);
        const InsightsFeeds feeds = InsightsFeeds::from(models, hasBattery);
        EXPECT_EQ(feeds.cpu, &models.cpu->feed());
        EXPECT_EQ(feeds.memory, &models.memory->feed());
        EXPECT_EQ(feeds.thermal, &models.silicon.thermal->feed());
        EXPECT_EQ(feeds.clusters, &models.silicon.clusters->feed());
        EXPECT_EQ(feeds.gpu, &models.silicon.gpu->feed());
        EXPECT_EQ(feeds.power, &models.silicon.power->feed());
        EXPECT_EQ(feeds.sensors, &models.silicon.sensors->feed());
        EXPECT_EQ(feeds.processList, &models.processList->feed());
        EXPECT_EQ(feeds.battery, hasBattery ? &models.battery->feed() : nullptr);
    }
    EXPECT_TRUE(harness.activeMetrics().empty());
}

// Fixture with a compact model over one CPU and one memory model. Member order matters: the
// harness must exist before the models that take its scheduler and executor, and both models
// before the compact one that receives their pointers.
class CompactModelTest : public ::testing::Test {
protected:
    void feedCPU(float total) {
        CPULoad load;
        load.total = total;
        // The counter is shared by both feed helpers and raised before use, so each reading
        // carries a later time than the one before it, whichever model gets it.
        cpu->feed().receive(CPUReading::value(load, ++now));
    }
    void feedMemory(std::uint64_t used, std::uint64_t total, MemoryPressure pressure) {
        MemoryUsage u;
        u.used = used;
        u.total = total;
        // Unsigned subtraction: used must not exceed total, or free wraps round to a huge number.
        u.free = total - used;
        u.pressure = pressure;
        memory->feed().receive(MemoryReading::value(u, ++now));
    }

    SchedulerHarness harness;
    std::shared_ptr<CPUModel> cpu =
        CPUModel::create(harness.scheduler, harness.executor, testing::silentCPUProvider);
    std::shared_ptr<MemoryModel> memory =
        MemoryModel::create(harness.scheduler, harness.executor, testing::silentMemoryProvider);
    std::shared_ptr<CompactModel> compact = std::make_shared<CompactModel>(cpu, memory);
    std::uint64_t now = 0;
};

TEST_F(CompactModelTest, LeaseHoldsBothMetricsUntilReleasedOnce) {
    auto lease = compact->lease(std::chrono::seconds(2));
    // One compact lease stands for two subscriptions, CPU and memory, and a single release has to
    // end both.
    EXPECT_EQ(harness.activeMetrics().size(), 2u);

    lease->release();
    EXPECT_TRUE(harness.activeMetrics().empty());

    // A second release must not end anyone else's subscription.
    auto other = cpu->lease(std::chrono::seconds(1));
    lease->release();
    // The remaining metric is the CPU one held by the other lease. If the second release counted
    // again, this would drop to 0.
    EXPECT_EQ(harness.activeMetrics().size(), 1u);
    other->release();
}

TEST_F(CompactModelTest, ContentCombinesLoadUsageAndTheWorseStatus) {
    feedCPU(0.42f);
    // Memory has had no reading yet, so its line shows the placeholder while the CPU line already
    // reads 42%. The content is the same for each style tried, with no symbol, fraction or
    // sparkline, and the status follows the CPU alone.
    for (ItemStyle style :
         {ItemStyle::glyphValue, ItemStyle::sparkline, ItemStyle::tinyBar, ItemStyle::twoLine}) {
        SCOPED_TRACE(static_cast<int>(style));
        const ItemContent content = compact->itemContent(style);
        EXPECT_EQ(content.value.text(), "42%");
        ASSERT_TRUE(content.secondary);
        EXPECT_EQ(content.secondary->text(), DisplayValue::placeholderText);
        EXPECT_EQ(content.symbol, std::nullopt);
        EXPECT_EQ(content.fraction, std::nullopt);
        EXPECT_TRUE(content.sparkline.empty());
        EXPECT_EQ(content.status, cpu->status());
    }
    const std::string label = compact->accessibilityLabel();
    EXPECT_EQ(label, cpu->accessibilityLabel() + ", Memory unavailable");

    // Three busy readings raise the CPU to elevated; critical pressure wins.
    feedCPU(0.75f);
    feedCPU(0.75f);
    feedCPU(0.75f);
    // Confirms the starting point for the status check below: with the CPU elevated and memory
    // critical, the combined item must report critical. Had the CPU still been normal, the test
    // would not show that the worse of two raised levels is picked.
    ASSERT_EQ(cpu->status(), StatusLevel::elevated);
    feedMemory(50, 100, MemoryPressure::critical);
    ASSERT_EQ(memory->status(), StatusLevel::critical);
    const ItemContent both = compact->itemContent(ItemStyle::twoLine);
    EXPECT_EQ(both.status, StatusLevel::critical);
    EXPECT_EQ(both.value.text(), "75%");
    EXPECT_EQ(both.secondary->text(), "50%");
}

// A single registration on the compact model covers both parts, so one CPU and one memory reading
// give two calls. Cancelling its one token must detach it from both, which is why each model is
// fed again afterwards.
TEST_F(CompactModelTest, ObserverRunsForEitherModelUntilCancelled) {
    struct Watcher {
        int calls = 0;
    };
    auto watcher = std::make_shared<Watcher>();
    auto token = compact->observe(watcher, [](Watcher& w) { ++w.calls; });
    feedCPU(0.1f);
    feedMemory(10, 100, MemoryPressure::normal);
    EXPECT_EQ(watcher->calls, 2);

    token.cancel();
    feedCPU(0.2f);
    feedMemory(20, 100, MemoryPressure::normal);
    EXPECT_EQ(watcher->calls, 2);
}

// The width is reserved for the longest percentage on either line, so the item does not shift its
// neighbours when a value goes from 9% to 100%.
TEST(CompactModelSpecTest, WidthIsFixedByAFullPercentOnBothLines) {
    const RendererSpec spec = CompactModel::rendererSpec();
    EXPECT_EQ(spec.widestTexts, std::vector<std::string>{"100%"});
    EXPECT_EQ(spec.widestSecondaryTexts, std::vector<std::string>{"100%"});
    EXPECT_EQ(spec.linePrefixes, (std::vector<std::string>{"CPU", "MEM"}));
    EXPECT_TRUE(spec.symbols.empty());
    EXPECT_TRUE(spec.stackedSymbols.empty());
}

// Runs the extractors in order on one sample, so a position in the result is the position of the
// extractor. The expected lists below depend on that order.
template <class Extractors, class Sample>
std::vector<float> extract(const Extractors& extractors, const Sample& sample) {
    std::vector<float> values;
    for (const auto& extractor : extractors) {
        values.push_back(extractor(sample));
    }
    return values;
}

TEST(FeedExtractorsTest, GPUFallsBackToTheDriverFigureThenZero) {
    struct Case {
        const char* name;
        GPUSample sample;
        std::vector<float> expected;
    };
    // The fractions used here are exact in binary, so comparing floats with plain equality after
    // the conversion from double is reliable.
    GPUSample residency;
    residency.activeResidency = 0.5;
    residency.neuralEngineActive = 0.25;
    GPUAcceleratorStatistics statistics;
    statistics.deviceUtilization = 0.75;
    GPUSample driverOnly = GPUSample::fromAccelerator(statistics);
    // Accelerator statistics may be present without a utilization figure; that must read as 0,
    // just like an empty sample.
    GPUSample noFigure = GPUSample::fromAccelerator(GPUAcceleratorStatistics{});
    const std::vector<Case> cases{
        {"residency", residency, {0.5f, 0.25f}},
        {"driver figure", driverOnly, {0.75f, 0.0f}},
        {"statistics without the figure", noFigure, {0.0f, 0.0f}},
        {"nothing", GPUSample{}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extract(SiliconModels::gpuExtractors(), c.sample), c.expected);
    }
}

// A system figure is used as it is, not added to the parts: 12 with a cpu part of 3 stays 12.
// Without it the parts are summed, 2.5 + 1.5 = 4, and with no figures at all the result is 0.
TEST(FeedExtractorsTest, PowerPrefersTheSystemThenTheChipsSum) {
    PowerSample system;
    system.system = 12;
    system.cpu = 3;
    PowerSample parts;
    parts.cpu = 2.5;
    parts.gpu = 1.5;
    EXPECT_EQ(extract(SiliconModels::powerExtractors(), system), std::vector<float>{12.0f});
    EXPECT_EQ(extract(SiliconModels::powerExtractors(), parts), std::vector<float>{4.0f});
    EXPECT_EQ(extract(SiliconModels::powerExtractors(), PowerSample{}), std::vector<float>{0.0f});
}

TEST(FeedExtractorsTest, SensorsHeadlineFallsBackToTheHottest) {
    // Places the second figure 5 below the maximum, so a result built from it would stand out: 43
    // instead of 48.
    auto summary = [](TemperatureGroup group, double maximum) {
        return TemperatureSummary{group, maximum - 5, maximum, 1};
    };
    SensorsSample offChip;
    offChip.temperatures = {summary(TemperatureGroup::memory, 48),
                            summary(TemperatureGroup::battery, 36)};
    SensorsSample withCPU;
    withCPU.temperatures = {summary(TemperatureGroup::cpuPerformance, 61),
                            summary(TemperatureGroup::gpu, 64),
                            summary(TemperatureGroup::battery, 70)};
    EXPECT_EQ(extract(SiliconModels::sensorsExtractors(), offChip),
              (std::vector<float>{48.0f, 48.0f}));
    // The first value is the hottest group of all, the battery at 70. The second is the headline,
    // which prefers the chip: 64 from the gpu beats 61 from the cpu, and the hotter battery is
    // left out. With no chip group, as in offChip, both values are the hottest, 48.
    EXPECT_EQ(extract(SiliconModels::sensorsExtractors(), withCPU),
              (std::vector<float>{70.0f, 64.0f}));
    EXPECT_EQ(extract(SiliconModels::sensorsExtractors(), SensorsSample{}),
              (std::vector<float>{0.0f, 0.0f}));
}

// The rates are optional in a sample. Reads come first and writes second, and a sample without
// rates gives 0 for both, so the two histories stay the same length.
TEST(FeedExtractorsTest, DiskWithoutRatesReadsZero) {
    DiskSample withRates;
    withRates.io = DiskIORates{};
    withRates.io->readPerSecond = 4096;
    withRates.io->writePerSecond = 1024;
    EXPECT_EQ(extract(DiskModels::diskExtractors(), withRates),
              (std::vector<float>{4096.0f, 1024.0f}));
    EXPECT_EQ(extract(DiskModels::diskExtractors(), DiskSample{}),
              (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace quillmere
