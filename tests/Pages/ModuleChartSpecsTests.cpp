/*
 * Builds chart specs from freshly constructed module models and checks the series, scale,
 * interval, legend and label formatting chosen for a module. The spec points at history buffers
 * owned by the model feeds, so each test creates its Models first and keeps it alive for as long
 * as the spec is used. Memory page state is passed in separately, because the byte labels depend
 * on its total.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/ModuleChartSpecs.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

constexpr double GiB = 1024.0 * 1024 * 1024;

struct Models {
    // Must stay declared before models: members are initialised in declaration order, and models
    // is built from this harness's scheduler and executor. It is also destroyed after them.
    testing::SchedulerHarness harness;
    ModuleModels models{harness.scheduler, harness.executor,
                        std::make_shared<testing::FakeRunningApplications>()};
};

// Keeps unnamed series as nullopt rather than skipping them, so a comparison also covers how many
// series there are and where the unnamed one stands.
std::vector<std::optional<std::string>> names(const ChartSpec& spec) {
    std::vector<std::optional<std::string>> out;
    for (const auto& s : spec.series)
        out.push_back(s.name);
    return out;
}

TEST(ModuleChartSpecsTests, EachModuleChartsItsFeed) {
    Models m;
    const MemoryPageState noMemory;
    struct Case {
        DashboardModule module;
        bool detailed;
        // Compared by address: the spec has to use the feed's own buffer, and a copy with equal
        // contents would fail.
        const MetricRingBuffer* firstHistory;
        std::vector<std::optional<std::string>> seriesNames;
        bool automatic;
        // Read only when automatic is false, so the network row's 0 has no effect.
        float maximum;
        double interval;
        std::string metricName;
        std::vector<std::string> legend;
    };
    // The gpu row expects the sensors feed, with the same metric name, limit and interval as the
    // sensors row. Charts with one series have an empty legend. With several, the legend names the
    // first one, such as Total, although that series itself has no name.
    const Case cases[] = {
        {DashboardModule::cpu,
         false,
         &m.models.cpu->feed().history(0),
         {std::nullopt},
         false,
         1,
         2,
         "CPU",
         {}},
        {DashboardModule::cpu,
         true,
         &m.models.cpu->feed().history(0),
         {std::nullopt, "User", "System"},
         false,
         1,
         2,
         "CPU",
         {"Total", "User", "System"}},
        {DashboardModule::memory,
         true,
         &m.models.memory->feed().history(0),
         {std::nullopt},
         false,
         1,
         2,
         "Memory used",
         {}},
        {DashboardModule::network,
         false,
         &m.models.network->feed().history(0),
         {std::nullopt, "Upload"},
         true,
         0,
         2,
         "Download",
         {"Download", "Upload"}},
        {DashboardModule::battery,
         false,
         &m.models.battery->feed().history(0),
         {std::nullopt},
         false,
         1,
         5,
         "Battery",
         {}},
        {DashboardModule::sensors,
         false,
         &m.models.silicon.sensors->feed().history(0),
         {std::nullopt},
         false,
         110,
         5,
         "Hottest temperature",
         {}},
        {DashboardModule::gpu,
         true,
         &m.models.silicon.sensors->feed().history(0),
         {std::nullopt},
         false,
         110,
         5,
         "Hottest temperature",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)) + (c.detailed ? " detailed" : ""));
        const auto spec =
            modelChartSpec(c.module, m.models, noMemory, c.detailed, Theme::ChartPalette::standard);
        // Stops the test before series[0] is read from an empty vector.
        ASSERT_FALSE(spec.series.empty());
        EXPECT_EQ(spec.series[0].history, c.firstHistory);
        EXPECT_TRUE(spec.series[0].isPrimary);
        EXPECT_EQ(names(spec), c.seriesNames);
        EXPECT_EQ(spec.scale, c.automatic ? LiveChart::Scale::automaticScale()
                                          : LiveChart::Scale::fixed(c.maximum));
        EXPECT_EQ(spec.interval, c.interval);
        EXPECT_EQ(spec.metricName, c.metricName);
        EXPECT_TRUE(spec.thresholds.empty());
        std::vector<std::string> legend;
        for (const auto& item : spec.legend)
            legend.push_back(item.title);
        EXPECT_EQ(legend, c.legend);
    }
}

TEST(ModuleChartSpecsTests, SecondarySeriesAreFadedAndTheConfusableOnesDashed) {
    Models m;
    const auto cpu =
        modelChartSpec(DashboardModule::cpu, m.models, {}, true, Theme::ChartPalette::standard);
    const auto light = Appearance::light();
    const double full = cpu.series[0].color.resolve(light).alpha;
    // Opacity is compared relative to the primary series, so a primary alpha of 1.0 would require
    // 0.55 here.
    EXPECT_NEAR(cpu.series[1].color.resolve(light).alpha, full * 0.55, 1e-9);
    EXPECT_FALSE(cpu.series[1].dash);
    // User stays solid and System is dashed; the legend entries at the same indexes must agree
    // with their lines.
    EXPECT_EQ(cpu.series[2].dash, (std::vector<double>{3, 2.5}));
    EXPECT_FALSE(cpu.legend[1].dashed);
    EXPECT_TRUE(cpu.legend[2].dashed);
}

TEST(ModuleChartSpecsTests, MemoryLabelsReadAsBytesOfTheCurrentTotal) {
    Models m;
    MemoryPageState memory;
    const auto percent = modelChartSpec(DashboardModule::memory, m.models, memory, false,
                                        Theme::ChartPalette::standard);
    // With no usage reading there is no total to scale by, so the fraction 0.5 is shown as a
    // percentage.
    EXPECT_EQ(percent.format(0.5f), "50%");
    memory.usage = MemoryUsage{};
    memory.usage->total = static_cast<std::uint64_t>(16 * GiB);
    const auto bytes = modelChartSpec(DashboardModule::memory, m.models, memory, false,
                                      Theme::ChartPalette::standard);
    // The spec is built again once the total is known: 0.5 of 16 GiB is 8 GiB, shown in binary
    // units.
    EXPECT_EQ(bytes.format(0.5f), DisplayValue::fromBytes(8 * GiB, ByteScale::binary).text());
    EXPECT_EQ(bytes.widestLabels, (std::vector<std::string>{"88.8 GB", "888 GB"}));
}

TEST(ModuleChartSpecsTests, NetworkLabelsAreDecimalRates) {
    Models m;
    const auto spec = modelChartSpec(DashboardModule::network, m.models, {}, false,
                                     Theme::ChartPalette::standard);
    // Network samples are bytes per second, not fractions of a maximum, so the value goes to the
    // formatter unscaled.
    EXPECT_EQ(spec.format(1'500'000.0f),
              DisplayValue::fromByteRate(1'500'000, ByteScale::decimal).text());
}

}  // namespace
}  // namespace quillmere
