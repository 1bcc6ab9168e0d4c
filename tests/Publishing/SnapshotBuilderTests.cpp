/*
 * Checks how readings held by the app's models become a snapshot for publishing and a reading for
 * the explanation text. The snapshot tests push samples through the feeds of a PublishingHarness,
 * then build chosen sections from its models and compare the result with one written out by hand.
 * The explanation tests need no models: they pass optional samples straight to
 * buildExplainReading. In both, a source without data leaves its part absent, and figures that are
 * NaN or infinite are dropped instead of being passed on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Publishing/SnapshotBuilder.h"
#include "tests/Publishing/PublishingHarness.h"

namespace quillmere {
namespace {

using testing::PublishingHarness;
using S = MetricsSnapshot;
using Section = SnapshotSection;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

SnapshotSectionSet everySection() {
    return {allSnapshotSections.begin(), allSnapshotSections.end()};
}

class SnapshotBuilderTest : public ::testing::Test {
protected:
    // Each call raises the stamp by one before using it, so every reading delivered by one fixture
    // is later than the one before.
    template <class Model, class Sample>
    void feed(Model& model, Sample sample) {
        PublishingHarness::deliver(model->feed(), std::move(sample), ++stamp);
    }

    MetricsSnapshot build(const SnapshotSectionSet& sections, bool hasBattery = true,
                          std::vector<InsightsController::Insight> insights = {}) {
        return buildMetricsSnapshot(sections, h.models, insights, hasBattery, 1234.5);
    }

    // A busy machine with a value in every model.
    void fillEveryModel() {
        auto& m = h.models;
        feed(m.cpu, CPULoad{0.5f, 0.375f, 0.125f, {}});
        CPUCluster efficiency{"ECPU", CoreKind::efficiency, 972.0, 2064.0, 0.25};
        // This cluster has no frequencies, so the expected entry must carry none, while the
        // efficiency cluster carries its first figure, 972.
        CPUCluster performance{"PCPU", CoreKind::performance, std::nullopt, std::nullopt, 0.75};
        feed(m.silicon.clusters, CPUClusterSample{{efficiency, performance}});
        MemoryUsage memory{};
        memory.total = 16;
        memory.used = 10;
        memory.app = 6;
        memory.wired = 2;
        memory.compressed = 1;
        memory.cached = 4;
        memory.free = 2;
        memory.swapUsed = 3;
        memory.pressure = MemoryPressure::warning;
        feed(m.memory, memory);
        feed(m.network, NetworkRates{1000, 250, {}});
        // The charge, like the CPU shares above, is a fraction that binary floats hold exactly.
        // That lets the test compare float inputs with double results by plain equality. The 90
        // minutes are expected in the snapshot even though isEstimating is set.
        feed(m.battery, BatteryStatus{.charge = 0.5f,
                                      .state = BatteryState::acNotCharging,
                                      .minutesRemaining = 90,
                                      .isEstimating = true});
        PowerSample power;
        power.cpu = 1.5;
        // The DRAM figure shows up in no field of the expected power part, which holds 1.5 for the
        // CPU and 12 for the system.
        power.dram = 0.5;
        power.system = 12;
        feed(m.silicon.power, power);
        feed(m.silicon.thermal, ThermalStatus{ThermalLevel::fair, ThermalPressure::moderate, true,
                                              std::nullopt});
        feed(m.silicon.gpu, GPUSample{.frequencyMHz = 389, .activeResidency = 0.125});
        SensorsSample sensors;
        // The thermal part takes its hottest value from here: 61.5 and 45 are the candidates, and
        // 61.5 is expected. The lower figures, 50 and 40, must not be used.
        sensors.temperatures = {{TemperatureGroup::cpuPerformance, 50, 61.5, 4},
                                {TemperatureGroup::gpu, 40, 45, 2}};
        // Only the first two figures of a fan reach the snapshot, so it makes no difference that
        // the other two are missing for one fan and present for the other.
        sensors.fans = {{0, 1200, std::nullopt, std::nullopt}, {1, 1350.5, 1000, 5000}};
        feed(m.silicon.sensors, sensors);
        ProcessSnapshot processes;
        processes.topCPU = {{7, "make", 1.5f, 4096, 0}, {8, "cc1plus", 0.5f, 1024, 0}};
        feed(m.processes, ProcessSample{processes, std::nullopt});
    }

    PublishingHarness h;
    std::uint64_t stamp = 0;
};

TEST_F(SnapshotBuilderTest, EverySectionFromFullModels) {
    fillEveryModel();
    // The builder takes insights as an argument, not from the models, so this one is made by hand.
    // Its kind, severity, start and headline are the four things the snapshot keeps.
    InsightsController::Insight insight;
    insight.finding.id.kind = FindingKind::processMemoryLeak;
    insight.finding.severity = StatusLevel::high;
    insight.explanation.headline = "Memory keeps growing";
    insight.started = 1000.5;

    const MetricsSnapshot got = build(everySection(), true, {insight});

    MetricsSnapshot expected(1234.5);
    expected.cpu = S::CPU{0.5, 0.375, 0.125,
                          std::vector<S::Cluster>{{"efficiency", "ECPU", 0.25, 972.0},
                                                  {"performance", "PCPU", 0.75, std::nullopt}}};
    expected.memory = S::Memory{16, 10, 6, 2, 1, 4, 2, 3, "warning"};
    expected.network = S::Network{1000, 250};
    expected.battery = S::Battery{0.5, "not-charging", 90};
    expected.power = S::Power{1.5, std::nullopt, std::nullopt, 12};
    expected.thermal = S::Thermal{"fair", "moderate", true, 61.5};
    expected.gpu = S::GPU{0.125, 389};
    expected.fans = std::vector<S::Fan>{{0, 1200}, {1, 1350.5}};
    expected.insights = std::vector<S::Insight>{
        {"process-memory-leak", "high", 1000.5, "Memory keeps growing"}};
    expected.topProcesses = std::vector<S::Process>{{"make", 1.5, 4096}, {"cc1plus", 0.5, 1024}};
    EXPECT_EQ(got, expected);
}

TEST_F(SnapshotBuilderTest, OnlyTheAskedSectionsAreFilled) {
    fillEveryModel();
    // With no section asked for, full models leave no trace: the result equals a snapshot that
    // holds nothing but its time.
    EXPECT_EQ(build({}), MetricsSnapshot(1234.5));

    const MetricsSnapshot widget = build(widgetSnapshotSections());
    EXPECT_TRUE(widget.cpu && widget.memory && widget.network && widget.battery && widget.power &&
                widget.thermal && widget.insights);
    EXPECT_FALSE(widget.gpu || widget.fans || widget.topProcesses);
}

// Each row arranges a model so that its section is asked for but has nothing to show. `present`
// reads the one part the row is about, and it has to be absent every time.
TEST(SnapshotBuilderSectionsTest, PartsWhoseSourceHoldsNothingStayAbsent) {
    auto give = [](auto& model, auto sample) {
        PublishingHarness::deliver(model->feed(), std::move(sample), 1);
    };
    const struct {
        const char* name;
        std::function<void(ModuleModels&)> arrange;
        Section section;
        bool hasBattery;
        std::function<bool(const MetricsSnapshot&)> present;
    } cases[] = {
        {"clusters without a CPU load",
         [&](ModuleModels& m) { give(m.silicon.clusters, CPUClusterSample{}); }, Section::cpu,
         true, [](const S& s) { return s.cpu.has_value(); }},
        {"battery on a machine without one",
         [&](ModuleModels& m) { give(m.battery, BatteryStatus{}); }, Section::battery, false,
         [](const S& s) { return s.battery.has_value(); }},
        {"power with neither chip nor system watts",
         [&](ModuleModels& m) { give(m.silicon.power, PowerSample{}); }, Section::power, true,
         [](const S& s) { return s.power.has_value(); }},
        {"GPU with a frequency but no residency",
         [&](ModuleModels& m) { give(m.silicon.gpu, GPUSample{.frequencyMHz = 400}); },
         Section::gpu, true, [](const S& s) { return s.gpu.has_value(); }},
        {"fans on a machine without fans",
         [&](ModuleModels& m) { give(m.silicon.sensors, SensorsSample{}); }, Section::fans, true,
         [](const S& s) { return s.fans.has_value(); }},
        {"an unavailable reading clears the model",
         [&](ModuleModels& m) {
             // The value comes first so that there is something to clear. Without it the memory
             // part would be absent anyway and the row would prove nothing.
             give(m.memory, MemoryUsage{});
             m.memory->feed().receive(MetricReading<MemoryUsage>::unavailable(
                 MetricError::unavailable("Gone.")));
         },
         Section::memory, true, [](const S& s) { return s.memory.has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row keeps the readings of one row out of the next, and lets
        // `give` use the same stamp of 1 throughout.
        PublishingHarness h;
        c.arrange(h.models);
        EXPECT_FALSE(c.present(buildMetricsSnapshot({c.section}, h.models, {}, c.hasBattery, 1)));
    }
}

TEST_F(SnapshotBuilderTest, PartsThatExistWithLittleData) {
    // The DRAM alone makes a chip figure: a power part with nothing to show
    // but present all the same.
    PowerSample dramOnly;
    dramOnly.dram = 0.25;
    feed(h.models.silicon.power, dramOnly);
    feed(h.models.silicon.thermal, ThermalStatus{ThermalLevel::serious, std::nullopt, false, {}});
    SensorsSample sensors;
    sensors.temperatures = {{TemperatureGroup::gpu, 40, 45, 2}};
    feed(h.models.silicon.sensors, sensors);

    const MetricsSnapshot got = build({Section::power, Section::thermal, Section::insights});
    // Comparing with an empty Power also proves that the part is there, because an optional
    // without a value never equals a value.
    EXPECT_EQ(got.power, (S::Power{}));
    EXPECT_EQ(got.thermal, (S::Thermal{"serious", std::nullopt, false, 45}));
    // Insights that were asked for but not found give an empty list, not an absent one, so a
    // reader can tell "none" from "not asked".
    EXPECT_EQ(got.insights, std::vector<S::Insight>{});
}

TEST_F(SnapshotBuilderTest, NoNaNOrInfinityLeaves) {
    // One bad rate costs the whole network part: the 5 beside it is finite, yet it is not
    // published alone.
    feed(h.models.network, NetworkRates{nan, 5, {}});
    PowerSample power;
    // For power the loss is per figure: the infinite CPU watts vanish and the system's 3 W stay.
    power.cpu = inf;
    power.system = 3;
    feed(h.models.silicon.power, power);
    feed(h.models.silicon.thermal, ThermalStatus{});
    SensorsSample sensors;
    // The only candidate for the hottest temperature is NaN, so the thermal part must exist
    // without that figure.
    sensors.temperatures = {{TemperatureGroup::gpu, 40, nan, 2}};
    feed(h.models.silicon.sensors, sensors);

    const MetricsSnapshot got = build({Section::network, Section::power, Section::thermal});
    EXPECT_FALSE(got.network);
    EXPECT_EQ(got.power, (S::Power{std::nullopt, std::nullopt, std::nullopt, 3}));
    ASSERT_TRUE(got.thermal);
    EXPECT_FALSE(got.thermal->hottestCelsius);
}

// The words are spelled out here instead of being taken from the code, so changing one fails the
// test. A word need not follow its enumerator: acNotCharging is written "not-charging".
TEST(SnapshotTextTest, EveryCaseHasItsWord) {
    EXPECT_EQ(snapshotText(CoreKind::superCore), "super");
    EXPECT_EQ(snapshotText(CoreKind::performance), "performance");
    EXPECT_EQ(snapshotText(CoreKind::efficiency), "efficiency");
    EXPECT_EQ(snapshotText(CoreKind::unknown), "unknown");
    EXPECT_EQ(snapshotText(MemoryPressure::normal), "normal");
    EXPECT_EQ(snapshotText(MemoryPressure::warning), "warning");
    EXPECT_EQ(snapshotText(MemoryPressure::critical), "critical");
    EXPECT_EQ(snapshotText(MemoryPressure::unknown), "unknown");
    EXPECT_EQ(snapshotText(BatteryState::discharging), "discharging");
    EXPECT_EQ(snapshotText(BatteryState::charging), "charging");
    EXPECT_EQ(snapshotText(BatteryState::charged), "charged");
    EXPECT_EQ(snapshotText(BatteryState::acNotCharging), "not-charging");
    EXPECT_EQ(snapshotText(ThermalLevel::nominal), "nominal");
    EXPECT_EQ(snapshotText(ThermalLevel::fair), "fair");
    EXPECT_EQ(snapshotText(ThermalLevel::serious), "serious");
    EXPECT_EQ(snapshotText(ThermalLevel::critical), "critical");
    EXPECT_EQ(snapshotText(std::optional(ThermalPressure::nominal)), "nominal");
    EXPECT_EQ(snapshotText(std::optional(ThermalPressure::moderate)), "moderate");
    EXPECT_EQ(snapshotText(std::optional(ThermalPressure::heavy)), "heavy");
    EXPECT_EQ(snapshotText(std::optional(ThermalPressure::trapping)), "trapping");
    EXPECT_EQ(snapshotText(std::optional(ThermalPressure::sleeping)), "sleeping");
    // An unknown thermal pressure has no word at all, unlike the core kind and memory pressure,
    // whose unknown case is written "unknown".
    EXPECT_EQ(snapshotText(std::optional<ThermalPressure>()), std::nullopt);
    EXPECT_EQ(snapshotText(StatusLevel::normal), "normal");
    EXPECT_EQ(snapshotText(StatusLevel::elevated), "elevated");
    EXPECT_EQ(snapshotText(StatusLevel::high), "high");
    EXPECT_EQ(snapshotText(StatusLevel::critical), "critical");
}

TEST(ExplainReadingBuilderTest, NothingGivenGivesAnEmptyReading) {
    const ExplainText::Reading got =
        buildExplainReading(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(got, ExplainText::Reading(0.5, 0.5));
}

// The boundary row is the float 0.70f, which is about 0.69999999 as a double and so slightly below
// the double 0.7. A comparison widened to double against 0.7 would call it not busy and fail the
// first row.
TEST(ExplainReadingBuilderTest, CPUIsBusyFromSeventyPercent) {
    const struct {
        float total;
        std::optional<bool> busy;  // none: no CPU part
    } cases[] = {
        {0.70f, true}, {0.69f, false}, {1.0f, true}, {0.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<float>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        const auto got = buildExplainReading(CPULoad{c.total, 0, 0, {}}, std::nullopt,
                                             std::nullopt, std::nullopt);
        // For the NaN and infinite rows both sides are false: such a load gives no CPU part at
        // all, so the checks below are skipped.
        ASSERT_EQ(got.cpu.has_value(), c.busy.has_value());
        if (got.cpu) {
            EXPECT_EQ(got.cpu->isBusy, *c.busy);
            EXPECT_DOUBLE_EQ(got.cpu->usage, c.total);
        }
    }
}

TEST(ExplainReadingBuilderTest, MemoryAndThermalBusyness) {
    const struct {
        MemoryPressure pressure;
        bool busy;
    } memory[] = {{MemoryPressure::normal, false},
                  {MemoryPressure::warning, true},
                  {MemoryPressure::critical, true},
                  {MemoryPressure::unknown, false}};
    for (const auto& c : memory) {
        SCOPED_TRACE(snapshotText(c.pressure));
        const auto got = buildExplainReading(std::nullopt, MemoryUsage{.pressure = c.pressure},
                                             std::nullopt, std::nullopt);
        ASSERT_TRUE(got.memory);
        EXPECT_EQ(got.memory->pressure, snapshotText(c.pressure));
        EXPECT_EQ(got.memory->isBusy, c.busy);
    }

    // The busy rows each have one reason alone: throttling, a pressure above nominal, or a serious
    // level. So each reason must be enough by itself. A fair level and an unknown pressure are not
    // reasons.
    const struct {
        const char* name;
        ThermalStatus status;
        bool busy;
    } thermal[] = {
        {"calm", {ThermalLevel::fair, ThermalPressure::nominal, false, {}}, false},
        {"unknown pressure, fair", {ThermalLevel::fair, std::nullopt, false, {}}, false},
        {"throttling", {ThermalLevel::nominal, ThermalPressure::nominal, true, {}}, true},
        {"moderate pressure", {ThermalLevel::nominal, ThermalPressure::moderate, false, {}}, true},
        {"serious level", {ThermalLevel::serious, std::nullopt, false, {}}, true},
    };
    for (const auto& c : thermal) {
        SCOPED_TRACE(c.name);
        const auto got = buildExplainReading(std::nullopt, std::nullopt, c.status, std::nullopt);
        ASSERT_TRUE(got.thermal);
        EXPECT_EQ(got.thermal->isBusy, c.busy);
        EXPECT_EQ(got.thermal->throttling, c.status.isThrottling);
        EXPECT_EQ(got.thermal->pressure.has_value(), c.status.pressure.has_value());
    }
}

TEST(ExplainReadingBuilderTest, ProcessesWithoutFiniteFiguresAreLeftOut) {
    ProcessSnapshot processes;
    // The broken process is dropped from the middle and the order of the others is kept. The
    // expected 0.9 is cast from float because 0.9f widened to double differs from the literal 0.9;
    // 0.25 is exact in both.
    processes.topCPU = {{1, "a", 0.9f, 0, 0},
                        {2, "broken", std::numeric_limits<float>::quiet_NaN(), 0, 0},
                        {3, "b", 0.25f, 0, 0}};
    processes.otherCPU = std::numeric_limits<float>::infinity();
    processes.machineCPU = 1.25f;
    const auto got = buildExplainReading(std::nullopt, std::nullopt, std::nullopt, processes);
    EXPECT_EQ(got.topProcesses, (std::vector<ExplainText::Reading::Process>{
                                    {"a", static_cast<double>(0.9f)}, {"b", 0.25}}));
    EXPECT_FALSE(got.unattributedCPU);
    EXPECT_EQ(got.machineCPU, 1.25);
    EXPECT_EQ(got.endedPerMinute, 0) << "nothing known to have ended";
}

// The CPU no listed process accounts for is explained from the sample that
// measured it: what /proc hides then and what ended between its readings.
TEST(ExplainReadingBuilderTest, EndedAndHiddenProcessesComeFromTheProcessSample) {
    struct Case {
        const char* name;
        double endedPerMinute;
        bool hidden;
        const char* place;
    };
    for (const Case& c : {
             // Two ended processes a minute are not mentioned and sixty are, so the limit lies
             // somewhere between; these rows do not fix it.
             Case{"nothing hidden, few ended", 2, false, "the kernel's own work"},
             Case{"hidden processes", 0, true,
                  "the kernel's own work or in processes hidden from Quillmere"},
             Case{"many ended", 60, false,
                  "the kernel's own work, or in processes that ended between readings"},
             Case{"both", 60, true,
                  "the kernel's own work or in processes hidden from Quillmere, or in processes "
                  "that ended between readings"},
             Case{"a rate that is not a number", nan, false, "the kernel's own work"},
         }) {
        SCOPED_TRACE(c.name);
        ProcessSnapshot processes;
        processes.machineCPU = 7.2f;
        processes.otherCPU = 6.0f;  // most of the load is in no listed process
        processes.endedPerMinute = c.endedPerMinute;
        processes.hidesProcesses = c.hidden;
        const auto got =
            buildExplainReading(CPULoad{0.9f, 0, 0, {}}, std::nullopt, std::nullopt, processes);
        EXPECT_EQ(got.hidesProcesses, c.hidden);
        for (const bool analyzing : {false, true}) {
            const std::string text = ExplainText::reading(got, analyzing);
            // The closing full stop matters. "the kernel's own work" is the start of every longer
            // place, so without the stop the first row would also accept a text that goes on to
            // name hidden or ended processes.
            EXPECT_NE(text.find(std::string("mostly in ") + c.place + "."), std::string::npos)
                << text;
        }
    }
    const auto without =
        buildExplainReading(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(without.endedPerMinute, 0);
    EXPECT_FALSE(without.hidesProcesses);
}

}  // namespace
}  // namespace quillmere
