#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/OverviewTileSources.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

using M = DashboardModule;

struct Expected {
    std::string hero;
    std::optional<std::string> caption;
    std::optional<StatusLevel> status;
    std::optional<std::string> statusText;
    std::optional<std::string> reason;
};

template <class Sample>
FeedState<Sample> feed(std::optional<Sample> sample, std::optional<std::string> reason) {
    FeedState<Sample> state;
    state.sample = std::move(sample);
    state.unavailableReason = std::move(reason);
    return state;
}

void expectSummary(const ModuleSummary& summary, const Expected& e) {
    EXPECT_EQ(summary.hero.text(), e.hero);
    EXPECT_EQ(summary.caption, e.caption);
    EXPECT_EQ(summary.status, e.status);
    EXPECT_EQ(summary.statusText, e.statusText);
    EXPECT_EQ(summary.unavailableReason, e.reason);
}

TEST(OverviewTileSourcesTests, GPUTileTellsHowBusyTheGPUIs) {
    GPUSample residency;
    residency.activeResidency = 0.42;
    residency.frequencyMHz = 1100;
    GPUSample driverOnly = GPUSample::fromAccelerator({0.3, std::nullopt, std::nullopt});
    GPUSample limited;
    limited.activeResidency = 0.9;
    limited.thermalLimitedFraction = 0.06;
    GPUSample barelyLimited;
    barelyLimited.activeResidency = 0.9;
    barelyLimited.thermalLimitedFraction = 0.05;
    struct Case {
        const char* name;
        FeedState<GPUSample> gpu;
        Expected expected;
    };
    const Case cases[] = {
        {"residency and frequency",
         feed<GPUSample>(residency, std::nullopt),
         {"42%", "Active at 1.10 GHz"}},
        {"only the driver's figure",
         feed<GPUSample>(driverOnly, std::nullopt),
         {"30%", "Utilization"}},
        {"thermally limited above 5%",
         feed<GPUSample>(limited, std::nullopt),
         {"90%", "Idle", StatusLevel::elevated, "Thermally Limited"}},
        {"5% exactly is no limit", feed<GPUSample>(barelyLimited, std::nullopt), {"90%", "Idle"}},
        {"no sample, a reason",
         feed<GPUSample>(std::nullopt, "No GPU"),
         {"–", "Idle", {}, {}, "No GPU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GPUPageState state;
        state.gpu = c.gpu;
        const ModuleSummary summary = OverviewTileSources::gpuSummary(state);
        EXPECT_EQ(summary.title, "GPU");
        expectSummary(summary, c.expected);
    }
}

TEST(OverviewTileSourcesTests, SensorsTileShowsTheHottestGroupAndTheThermalBadge) {
    SensorsSample warm;
    warm.temperatures = {{TemperatureGroup::gpu, 50, 61, 1},
                         {TemperatureGroup::cpuPerformance, 60, 74, 4},
                         {TemperatureGroup::battery, 30, 74, 2}};
    ThermalStatus throttling;
    throttling.isThrottling = true;
    struct Case {
        const char* name;
        FeedState<SensorsSample> sensors;
        FeedState<ThermalStatus> thermal;
        Expected expected;
    };
    const Case cases[] = {
        {"the first of equal maxima wins",
         feed<SensorsSample>(warm, std::nullopt),
         feed<ThermalStatus>(ThermalStatus{}, std::nullopt),
         {"74°C", "Hottest: CPU Performance Cores"}},
        {"throttling",
         feed<SensorsSample>(warm, std::nullopt),
         feed<ThermalStatus>(throttling, std::nullopt),
         {"74°C", "Hottest: CPU Performance Cores", StatusLevel::high, "Throttling"}},
        {"no temperatures but a thermal state: no reason",
         feed<SensorsSample>(std::nullopt, "No sensors"),
         feed<ThermalStatus>(ThermalStatus{}, std::nullopt),
         {"–"}},
        {"nothing at all: the sensors' reason",
         feed<SensorsSample>(std::nullopt, "No sensors"),
         feed<ThermalStatus>(std::nullopt, "No thermal state"),
         {"–", {}, {}, {}, "No sensors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorsPageState state;
        state.sensors = c.sensors;
        state.thermal = c.thermal;
        const ModuleSummary summary = OverviewTileSources::sensorsSummary(state);
        EXPECT_EQ(summary.title, "Sensors");
        expectSummary(summary, c.expected);
    }
}

TEST(OverviewTileSourcesTests, PowerTilePrefersTheWholeMachine) {
    PowerSample system;
    system.cpu = 3;
    system.system = 12.5;
    PowerSample chip;
    chip.cpu = 3;
    chip.gpu = 1.5;
    struct Case {
        const char* name;
        FeedState<PowerSample> power;
        Expected expected;
    };
    const Case cases[] = {
        {"system power", feed<PowerSample>(system, std::nullopt), {"12.5 W", "System power"}},
        {"the chip's parts added up",
         feed<PowerSample>(chip, std::nullopt),
         {"4.5 W", "Chip power"}},
        {"an empty sample", feed<PowerSample>(PowerSample{}, std::nullopt), {"–"}},
        {"no sample",
         feed<PowerSample>(std::nullopt, "No power data"),
         {"–", {}, {}, {}, "No power data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerPageState state;
        state.power = c.power;
        const ModuleSummary summary = OverviewTileSources::powerSummary(state);
        EXPECT_EQ(summary.title, "Power");
        expectSummary(summary, c.expected);
    }
}

TEST(OverviewTileSourcesTests, SpokenTextJoinsWhatTheTileShows) {
    ModuleSummary summary;
    summary.title = "Memory";
    summary.hero = DisplayValue::fromFraction(0.5f);
    summary.caption = "of 16.0 GB used";
    summary.status = StatusLevel::high;
    summary.stats = {{"App", "6.00 GB"}};
    struct Case {
        const char* name;
        std::vector<StatPair> stats;
        bool withStatus;
        std::optional<std::string> statusText;
        std::string expected;
    };
    const Case cases[] = {
        {"status by its level's name", summary.stats, true, std::nullopt,
         "Memory, 50%, of 16.0 GB used, High, App 6.00 GB"},
        {"status by its own words",
         {},
         true,
         "Pressure Warning",
         "Memory, 50%, of 16.0 GB used, Pressure Warning"},
        {"no status shown", {}, false, "Pressure Warning", "Memory, 50%, of 16.0 GB used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleSummary s = summary;
        s.statusText = c.statusText;
        EXPECT_EQ(OverviewTileSources::spokenText(s, c.stats, c.withStatus), c.expected);
    }
}

TEST(OverviewTileSourcesTests, EachTileFollowsTheStateItReads) {
    testing::SessionFixture f;
    auto session = f.makeSession();
    struct Case {
        M module;
        std::string title;
        std::string metricName;
    };
    const Case cases[] = {
        {M::cpu, "CPU", "CPU"},
        {M::memory, "Memory", "Memory used"},
        {M::network, "Network", "Download"},
        {M::battery, "Battery", "Battery"},
        {M::gpu, "GPU", "GPU active"},
        {M::sensors, "Sensors", "Hottest temperature"},
        {M::power, "Power", "Power"},
        {M::cores, "Cores", "CPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(OverviewTileSources::summary(c.module, *session).title, c.title);
        const ChartSpec chart =
            OverviewTileSources::chartSpec(c.module, *session, Theme::ChartPalette::standard);
        EXPECT_EQ(chart.metricName, c.metricName);
        EXPECT_TRUE(chart.thresholds.empty());
    }
    // A reading moves the revision of the tiles that read it, and only those.
    const auto cpuBefore = OverviewTileSources::revision(M::cores, *session);
    const auto memoryBefore = OverviewTileSources::revision(M::memory, *session);
    f.notify(*f.models.cpu);
    session->refreshFrame();
    EXPECT_GT(OverviewTileSources::revision(M::cpu, *session), cpuBefore);
    EXPECT_GT(OverviewTileSources::revision(M::cores, *session), cpuBefore);
    EXPECT_EQ(OverviewTileSources::revision(M::memory, *session), memoryBefore);
    // Without insights control the insights tile reads nothing.
    EXPECT_EQ(OverviewTileSources::revision(M::insights, *session), 0);
    session->tearDown();
}

}  // namespace
}  // namespace quillmere
