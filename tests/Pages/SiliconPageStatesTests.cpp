/*
 * Builds GPU, sensor and power page states by hand and checks what they derive from them: summary,
 * caption, key figures, detail rows, alerts and the bar of power parts. The small builders fill
 * only the feeds a case needs. A feed without sample and reason stands for waiting for the first
 * reading, one with a reason for readings that are unavailable, and the expected captions keep the
 * two apart. The chart tests at the end are different: they need real module models over a
 * scheduler harness, because a chart spec points into the feeds' histories.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/SiliconPageStates.h"
#include "App/Models/ModuleModels.h"
#include "App/Pages/OverviewTileContent.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

const std::string dash(DisplayValue::placeholderText);

std::string pct(double v) {
    return DisplayValue::fromFraction(static_cast<float>(v)).text();
}
std::string mhz(double v) {
    return DisplayValue::fromMegahertz(v).text();
}
std::string w(double v) {
    return DisplayValue::fromWatts(v).text();
}
std::string c(double v) {
    return DisplayValue::fromCelsius(v).text();
}
std::string rpm(double v) {
    return DisplayValue::fromRPM(v).text();
}
// Takes a count of binary gigabytes and multiplies it out to bytes, so that gib(3) matches the 3 *
// 1024 * 1024 * 1024 bytes of driverStatistics().
std::string gib(double v) {
    return DisplayValue::fromBytes(v * 1024 * 1024 * 1024, ByteScale::binary).text();
}

using Rows = std::vector<StatPair>;

// Reduces key figures to label and value so that they compare with plain rows. Swatches are
// dropped here and have a test of their own further down.
Rows pairs(const std::vector<KeyFigure>& figures) {
    Rows out;
    for (const auto& f : figures) {
        out.push_back({f.label, f.value});
    }
    return out;
}

// For checks where only the choice and order of the rows matter.
std::vector<std::string> labels(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.label);
    }
    return out;
}

// MARK: - GPU

GPUSample residencySample() {
    // A GPU that reports its active time and frequency but has no driver statistics and no Neural
    // Engine figure. Tests copy it and then add or remove single fields.
    GPUSample s;
    s.activeResidency = 0.62;
    s.frequencyMHz = 700;
    s.maxFrequencyMHz = 1400;
    // Zero is a reading, not a gap: the row has to show it as 0 percent, whereas a missing value
    // shows the dash.
    s.thermalLimitedFraction = 0;
    return s;
}

GPUAcceleratorStatistics driverStatistics() {
    GPUAcceleratorStatistics a;
    a.deviceUtilization = 0.42;
    // The first factor is 64 bits wide so that the whole product is. In a 32-bit int, 3 * 1024 *
    // 1024 * 1024 = 3221225472 would overflow, as the largest value is 2147483647.
    a.memoryInUse = std::uint64_t{3} * 1024 * 1024 * 1024;
    a.memoryAllocated = std::uint64_t{5} * 1024 * 1024 * 1024;
    return a;
}

PowerSample gpuPower() {
    PowerSample p;
    p.gpu = 1.2;
    p.neuralEngine = 0.3;
    return p;
}

// Neither feed gets a reason, so leaving out the sample yields the waiting state, not the
// unavailable one.
GPUPageState gpuState(std::optional<GPUSample> sample, std::optional<PowerSample> power = {}) {
    GPUPageState state;
    state.gpu.sample = std::move(sample);
    state.power.sample = std::move(power);
    return state;
}

// The kind of sample decides the layout, and missing values only turn into dashes within it. A
// sample with residency keeps its five rows even when no frequency is known; one built from driver
// statistics alone has no frequency rows at all, but keeps its memory rows when they are unknown.
TEST(GPUPageStateTests, RowsFiguresAndNoteFollowTheKindOfSample) {
    GPUSample both = residencySample();
    // Driver statistics beside residency add rows but do not make this a fallback: the hero stays
    // the active time of 0.62, and the driver's 0.42 moves to a row named "Utilization".
    both.accelerator = driverStatistics();
    GPUSample noFrequency = residencySample();
    noFrequency.frequencyMHz.reset();
    noFrequency.maxFrequencyMHz.reset();
    // With this cleared too, all three rows show dashes, while the active time remains known and
    // the caption has to say "Active" without a frequency.
    noFrequency.thermalLimitedFraction.reset();
    GPUSample fallbackNoMemory = GPUSample::fromAccelerator({0.42, std::nullopt, std::nullopt});

    struct Case {
        const char* label;
        GPUPageState state;
        bool fallback;
        std::string hero;
        std::optional<std::string> caption;
        Rows detail;
        // Only the labels of the card are compared. In the fallback the card leaves out
        // "Utilization", which the detail rows do list.
        std::vector<std::string> card;
        // These hold at most four figures. When both kinds are known, "Utilization" comes in,
        // "Peak Frequency" goes out, and the memory rows stay in the details alone.
        Rows kpis;
        // Set only where the GPU figure needs explaining: when two kinds of figure stand side by
        // side, or when the driver's utilization takes the place of the active time.
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {"no sample yet: placeholders, the caption's label over a placeholder, no note",
         gpuState(std::nullopt),
         false,
         dash,
         "Active at " + dash,
         {{"Active", dash},
          {"Frequency", dash},
          {"Peak Frequency", dash},
          {"Thermal Limiting", dash},
          {"Power", dash}},
         {"Active", "Frequency", "Peak Frequency", "Thermal Limiting", "Power"},
         {{"Frequency", dash},
          {"Peak Frequency", dash},
          {"Thermal Limiting", dash},
          {"Power", dash}},
         std::nullopt},
        {"residency only",
         gpuState(residencySample(), gpuPower()),
         false,
         pct(0.62),
         "Active at " + mhz(700),
         {{"Active", pct(0.62)},
          {"Frequency", mhz(700)},
          {"Peak Frequency", mhz(1400)},
          {"Thermal Limiting", pct(0)},
          {"Power", w(1.2)}},
         {"Active", "Frequency", "Peak Frequency", "Thermal Limiting", "Power"},
         {{"Frequency", mhz(700)},
          {"Peak Frequency", mhz(1400)},
          {"Thermal Limiting", pct(0)},
          {"Power", w(1.2)}},
         std::nullopt},
        {"residency without frequency (Intel on Linux): busy, not idle; dashes",
         gpuState(noFrequency),
         false,
         pct(0.62),
         "Active",
         {{"Active", pct(0.62)},
          {"Frequency", dash},
          {"Peak Frequency", dash},
          {"Thermal Limiting", dash},
          {"Power", dash}},
         {"Active", "Frequency", "Peak Frequency", "Thermal Limiting", "Power"},
         {{"Frequency", dash},
          {"Peak Frequency", dash},
          {"Thermal Limiting", dash},
          {"Power", dash}},
         std::nullopt},
        {"both kinds of figure",
         gpuState(both, gpuPower()),
         false,
         pct(0.62),
         "Active at " + mhz(700),
         {{"Active", pct(0.62)},
          {"Utilization", pct(0.42)},
          {"Frequency", mhz(700)},
          {"Peak Frequency", mhz(1400)},
          {"Thermal Limiting", pct(0)},
          {"Memory in Use", gib(3)},
          {"Memory Allocated", gib(5)},
          {"Power", w(1.2)}},
         {"Active", "Utilization", "Frequency", "Peak Frequency", "Thermal Limiting",
          "Memory in Use", "Memory Allocated", "Power"},
         {{"Utilization", pct(0.42)},
          {"Frequency", mhz(700)},
          {"Thermal Limiting", pct(0)},
          {"Power", w(1.2)}},
         "Active is the time the GPU was powered on; Utilization is how busy the GPU driver says "
         "it was."},
        {"accelerator fallback",
         gpuState(GPUSample::fromAccelerator(driverStatistics()), gpuPower()),
         true,
         pct(0.42),
         "Utilization",
         {{"Utilization", pct(0.42)},
          {"Memory in Use", gib(3)},
          {"Memory Allocated", gib(5)},
          {"Power", w(1.2)}},
         {"Memory in Use", "Memory Allocated", "Power"},
         {{"Memory in Use", gib(3)}, {"Power", w(1.2)}},
         "Frequency and thermal limiting are not available on this computer, so the GPU figure is "
         "the driver's utilization."},
        {"fallback without memory figures: one key figure",
         gpuState(fallbackNoMemory),
         true,
         pct(0.42),
         "Utilization",
         {{"Utilization", pct(0.42)},
          {"Memory in Use", dash},
          {"Memory Allocated", dash},
          {"Power", dash}},
         {"Memory in Use", "Memory Allocated", "Power"},
         {{"Memory in Use", dash}, {"Power", dash}},
         "Frequency and thermal limiting are not available on this computer, so the GPU figure is "
         "the driver's utilization."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.state.usesAcceleratorFallback(), c.fallback);
        const ModuleSummary summary = c.state.summary();
        EXPECT_EQ(summary.title, "GPU");
        EXPECT_EQ(summary.hero.text(), c.hero);
        EXPECT_EQ(summary.caption, c.caption);
        EXPECT_EQ(c.state.detailRows(), c.detail);
        EXPECT_EQ(labels(c.state.cardRows()), c.card);
        EXPECT_EQ(pairs(c.state.kpis()), c.kpis);
        EXPECT_EQ(c.state.note(), c.note);
        // The summary's stats are the detail rows and the Neural Engine.
        Rows stats = c.detail;
        // A dash in every case, because no sample here sets the Neural Engine's activity. The 0.3
        // W in gpuPower() does not count: this entry shows activity, not power.
        stats.push_back({"Neural Engine", dash});
        EXPECT_EQ(summary.stats, stats);
    }
}

TEST(GPUPageStateTests, CaptionSaysIdleOnlyWhenNothingRan) {
    struct Case {
        const char* label;
        std::optional<double> active;
        std::optional<double> frequency;
        std::optional<std::string> caption;
    };
    // An unknown frequency and an idle GPU both lack a number to show, so the caption has to look
    // at the active time: 0.4 without a frequency is "Active", and only 0 is "Idle".
    const Case cases[] = {
        {"busy at a frequency", 0.4, 900, "Active at " + mhz(900)},
        {"busy, frequency unknown", 0.4, std::nullopt, "Active"},
        {"nothing ran", 0, std::nullopt, "Idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GPUSample sample;
        sample.activeResidency = c.active;
        sample.frequencyMHz = c.frequency;
        EXPECT_EQ(gpuState(sample).caption(), c.caption);
    }
    // Without a sample nothing is known: no "Idle", so the overview's tile
    // shows the feed's reason instead.
    GPUPageState unavailable;
    // With a reason set, the caption stays empty in the summary as well. The waiting state below
    // has no reason, and there the summary fills in "Active at" with the dash.
    unavailable.gpu.unavailableReason = "GPU activity is not available on this computer";
    EXPECT_EQ(unavailable.caption(), std::nullopt);
    EXPECT_EQ(unavailable.summary().caption, std::nullopt);
    EXPECT_EQ(OverviewTileContent::smallTileLastLine(unavailable.summary()),
              "GPU activity is not available on this computer");
    // Waiting for the first reading: the summary's caption keeps its label
    // over a placeholder; the page's own caption still says nothing.
    const GPUPageState waiting{};
    EXPECT_EQ(waiting.caption(), std::nullopt);
    EXPECT_EQ(waiting.summary().hero.text(), dash);
    EXPECT_EQ(OverviewTileContent::smallTileLastLine(waiting.summary()), "Active at " + dash);
}

TEST(GPUPageStateTests, ThermallyLimitedOnlyAboveFivePercent) {
    struct Case {
        std::optional<double> limited;
        bool badge;
    };
    // The limit itself does not count: 0.05 gives no badge and 0.0501 does. An unknown fraction is
    // treated like none.
    const Case cases[] = {
        {std::nullopt, false}, {0, false}, {0.05, false}, {0.0501, true}, {1, true}};
    for (const Case& c : cases) {
        // -1 marks the case without a value in the trace; no case uses it as a fraction.
        SCOPED_TRACE(c.limited.value_or(-1));
        GPUSample sample = residencySample();
        sample.thermalLimitedFraction = c.limited;
        const ModuleSummary summary = gpuState(sample).summary();
        if (c.badge) {
            EXPECT_EQ(summary.status, StatusLevel::elevated);
            EXPECT_EQ(summary.statusText, "Thermally Limited");
        } else {
            // Level and text belong together: without a badge both have to be empty.
            EXPECT_FALSE(summary.status);
            EXPECT_FALSE(summary.statusText);
        }
    }
}

// The two rows come from different feeds: the activity of 0.25 from the GPU sample, the 0.3 W from
// the power sample. Either can be missing without the other.
TEST(GPUPageStateTests, NeuralEngineRowsAndTheFeedsReason) {
    GPUSample sample = residencySample();
    sample.neuralEngineActive = 0.25;
    GPUPageState state = gpuState(sample, gpuPower());
    EXPECT_EQ(state.neuralEngineRows(), (Rows{{"Active", pct(0.25)}, {"Power", w(0.3)}}));
    EXPECT_EQ(state.summary().stats.back(), (StatPair{"Neural Engine", pct(0.25)}));

    GPUPageState unavailable;
    unavailable.gpu.unavailableReason = "GPU activity is not available on this computer";
    EXPECT_EQ(unavailable.summary().unavailableReason,
              "GPU activity is not available on this computer");
    // An unavailable feed does not remove the rows; both stay, with dashes.
    EXPECT_EQ(unavailable.neuralEngineRows(), (Rows{{"Active", dash}, {"Power", dash}}));
}

// MARK: - Thermal

TEST(ThermalTextsTests, BadgeFollowsThrottlingThenPressureThenLevel) {
    using L = ThermalLevel;
    using P = ThermalPressure;
    struct Case {
        const char* label;
        std::optional<ThermalStatus> status;
        // Empty means no badge. Otherwise it is the badge's level and its text.
        std::optional<std::pair<StatusLevel, std::string>> alert;
    };
    // Throttling is looked at first and gives the high level whatever the rest says. After that, a
    // pressure above nominal or a level of serious or critical gives an elevated one. The text
    // names the pressure when there is one and the level only when there is none, so a critical
    // level with nominal pressure reads "Thermal Pressure Nominal".
    const Case cases[] = {
        {"no status", std::nullopt, std::nullopt},
        {"fair without pressure", ThermalStatus{L::fair, std::nullopt, false, {}}, std::nullopt},
        {"serious without pressure", ThermalStatus{L::serious, std::nullopt, false, {}},
         std::pair{StatusLevel::elevated, std::string("Thermal Pressure Serious")}},
        {"critical without pressure", ThermalStatus{L::critical, std::nullopt, false, {}},
         std::pair{StatusLevel::elevated, std::string("Thermal Pressure Critical")}},
        {"moderate pressure, nominal level", ThermalStatus{L::nominal, P::moderate, false, {}},
         std::pair{StatusLevel::elevated, std::string("Thermal Pressure Moderate")}},
        {"nominal pressure, critical level", ThermalStatus{L::critical, P::nominal, false, {}},
         std::pair{StatusLevel::elevated, std::string("Thermal Pressure Nominal")}},
        {"nominal pressure, fair level", ThermalStatus{L::fair, P::nominal, false, {}},
         std::nullopt},
        {"throttling wins", ThermalStatus{L::nominal, P::heavy, true, 30.0},
         std::pair{StatusLevel::high, std::string("Throttling")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(thermalAlert(c.status), c.alert);
    }
}

// Minutes are cut off, not rounded: 179 s are 2.98 minutes and read "2 min". Below 60 s the count
// would be 0, so the text is just "Yes".
TEST(ThermalTextsTests, ThrottlingTextCountsWholeMinutes) {
    struct Case {
        const char* label;
        std::optional<ThermalStatus> status;
        std::string text;
    };
    // Builds a status that is throttling for the given time, so those cases differ in the duration
    // alone.
    const auto throttling = [](std::optional<double> seconds) {
        return ThermalStatus{ThermalLevel::serious, std::nullopt, true, seconds};
    };
    // The last three durations fit no integer type, and converting such a double to an integer is
    // undefined in C++. They have to be caught before the conversion and then read like a missing
    // duration. In the second case 300 s are given without throttling, and the duration must be
    // ignored.
    const Case cases[] = {
        {"no status", std::nullopt, dash},
        {"not throttling", ThermalStatus{ThermalLevel::serious, std::nullopt, false, 300.0}, "No"},
        {"59 s", throttling(59), "Yes"},
        {"60 s", throttling(60), "Yes, for 1 min"},
        {"179 s", throttling(179), "Yes, for 2 min"},
        {"no duration", throttling(std::nullopt), "Yes"},
        {"infinite", throttling(std::numeric_limits<double>::infinity()), "Yes"},
        {"not a number", throttling(std::nan("")), "Yes"},
        {"beyond any count", throttling(1e300), "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(throttlingText(c.status), c.text);
    }
}

// MARK: - Sensors

SensorsSample laptopSensors() {
    SensorsSample s;
    // The hottest reading, 79.8, belongs to the fourth group, so a hero that looked only at the
    // first entries, or at the averages, would be found out.
    s.temperatures = {{TemperatureGroup::cpuPerformance, 61.5, 74.2, 8},
                      {TemperatureGroup::cpuEfficiency, 48, 52.1, 4},
                      {TemperatureGroup::gpu, 55, 63, 4},
                      {TemperatureGroup::soc, 58, 79.8, 2},
                      {TemperatureGroup::battery, 31, 31.4, 1}};
    // The second fan stands still. Its 0 is a reading and has to be listed as 0 RPM, not left out
    // or shown as a dash.
    s.fans = {{0, 2400, 1200, 6000}, {1, 0, 1200, 6000}};
    s.isVerifiedChip = true;
    return s;
}

// The two reasons default to none, which together with a missing sample means that the reading is
// still awaited. Cases for an unavailable feed have to pass a reason.
SensorsPageState sensorsState(std::optional<SensorsSample> sample,
                              std::optional<ThermalStatus> thermal,
                              std::optional<std::string> sensorsReason = {},
                              std::optional<std::string> thermalReason = {}) {
    SensorsPageState state;
    state.sensors.sample = std::move(sample);
    state.sensors.unavailableReason = std::move(sensorsReason);
    state.thermal.sample = thermal;
    state.thermal.unavailableReason = std::move(thermalReason);
    return state;
}

// Sensors and thermal state are separate feeds, and the cases mix them: either may be present,
// awaited or unavailable while the other is not. The hero and its caption follow the sensors, the
// thermal rows the thermal feed, and the reason depends on both.
TEST(SensorsPageStateTests, SummaryAndFiguresFromFedReadings) {
    const ThermalStatus nominal{ThermalLevel::nominal, std::nullopt, false, {}};
    // 125 s are two whole minutes, hence "Yes, for 2 min" in the thermal rows.
    const ThermalStatus throttling{ThermalLevel::serious, std::nullopt, true, 125.0};
    SensorsSample oneFanAtIndex3;
    oneFanAtIndex3.temperatures = {{TemperatureGroup::storage, 40, 42, 1}};
    // The index 3 would make this "Fan 4" among several fans. As the only one it has to be plain
    // "Fan".
    oneFanAtIndex3.fans = {{3, 1800, std::nullopt, std::nullopt}};
    SensorsSample noFans;
    noFans.temperatures = {{TemperatureGroup::soc, 40, 48, 2}};
    SensorsSample kernelNamed = noFans;  // coretemp's "Package id 0", no chip profile
    kernelNamed.hasChipProfile = false;
    const std::string sensorsReason =
        "Temperature and fan sensors are not available on this computer";

    struct Case {
        const char* label;
        SensorsPageState state;
        std::string hero;
        std::optional<std::string> caption;
        std::optional<StatusLevel> status;
        // Filled only when neither feed has a sample. A thermal state alone is enough to drop it,
        // because the page then has something to show; the text passed on is the sensors' reason,
        // not the thermal one.
        std::optional<std::string> reason;
        Rows stats;
        Rows kpis;
        Rows thermal;
    };
    // The stats take the first three temperatures and the first fan. On the laptop this leaves out
    // "SoC Die" although it is the hottest, so the caption names a group that the stats do not
    // list. The caption takes three forms: the group's name with a reading, "Hottest:" with a dash
    // while the sensors are awaited, and none when they are unavailable or the sample holds no
    // temperatures.
    const Case cases[] = {
        {"laptop: three temperatures and the first fan in the stats, hottest is the SoC",
         sensorsState(laptopSensors(), nominal),
         c(79.8),
         "Hottest: SoC Die",
         std::nullopt,
         std::nullopt,
         {{"CPU Performance Cores", c(74.2)},
          {"CPU Efficiency Cores", c(52.1)},
          {"GPU", c(63)},
          {"Fan 1", rpm(2400)}},
         {{"Thermal State", "Nominal"}, {"Fan 1", rpm(2400)}, {"Fan 2", rpm(0)}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"throttling: high badge, minutes in the thermal rows",
         sensorsState(laptopSensors(), throttling),
         c(79.8),
         "Hottest: SoC Die",
         StatusLevel::high,
         std::nullopt,
         {{"CPU Performance Cores", c(74.2)},
          {"CPU Efficiency Cores", c(52.1)},
          {"GPU", c(63)},
          {"Fan 1", rpm(2400)}},
         {{"Thermal State", "Serious"}, {"Fan 1", rpm(2400)}, {"Fan 2", rpm(0)}},
         {{"Thermal State", "Serious"},
          {"Thermal Pressure", dash},
          {"Throttling", "Yes, for 2 min"}}},
        {"a single fan is just Fan, whatever its index",
         sensorsState(oneFanAtIndex3, nominal),
         c(42),
         "Hottest: Storage",
         std::nullopt,
         std::nullopt,
         {{"Storage", c(42)}, {"Fan", rpm(1800)}},
         {{"Thermal State", "Nominal"}, {"Fan", rpm(1800)}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"no fans: only the thermal state as key figure",
         sensorsState(noFans, nominal),
         c(48),
         "Hottest: SoC Die",
         std::nullopt,
         std::nullopt,
         {{"SoC Die", c(48)}},
         {{"Thermal State", "Nominal"}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"without a chip profile the package sensor is the CPU package",
         sensorsState(kernelNamed, nominal),
         c(48),
         "Hottest: CPU Package",
         std::nullopt,
         std::nullopt,
         {{"CPU Package", c(48)}},
         {{"Thermal State", "Nominal"}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"sensors missing with a thermal status: the reason is dropped",
         sensorsState(std::nullopt, nominal, sensorsReason),
         dash,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         {{"Thermal State", "Nominal"}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"both missing (this machine): the sensors reason is passed on",
         sensorsState(std::nullopt, std::nullopt, sensorsReason,
                      "Thermal state is not available on this computer"),
         dash,
         std::nullopt,
         std::nullopt,
         sensorsReason,
         {},
         {{"Thermal State", dash}},
         {{"Thermal State", dash}, {"Thermal Pressure", dash}, {"Throttling", dash}}},
        {"waiting for the first reading: the caption keeps its label",
         sensorsState(std::nullopt, std::nullopt),
         dash,
         "Hottest: " + dash,
         std::nullopt,
         std::nullopt,
         {},
         {{"Thermal State", dash}},
         {{"Thermal State", dash}, {"Thermal Pressure", dash}, {"Throttling", dash}}},
        {"the thermal state in, the sensors still awaited",
         sensorsState(std::nullopt, nominal),
         dash,
         "Hottest: " + dash,
         std::nullopt,
         std::nullopt,
         {},
         {{"Thermal State", "Nominal"}},
         {{"Thermal State", "Nominal"}, {"Thermal Pressure", dash}, {"Throttling", "No"}}},
        {"a sample without temperatures: no hero, no caption",
         sensorsState(SensorsSample{}, std::nullopt),
         dash,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         {{"Thermal State", dash}},
         {{"Thermal State", dash}, {"Thermal Pressure", dash}, {"Throttling", dash}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const ModuleSummary summary = k.state.summary();
        EXPECT_EQ(summary.title, "Sensors");
        EXPECT_EQ(summary.hero.text(), k.hero);
        EXPECT_EQ(summary.caption, k.caption);
        EXPECT_EQ(summary.status, k.status);
        EXPECT_EQ(summary.unavailableReason, k.reason);
        EXPECT_EQ(summary.stats, k.stats);
        // The thermal state leads the key figures in every case, with a dash when unknown; fans
        // follow it if there are any.
        EXPECT_EQ(pairs(k.state.kpis()), k.kpis);
        EXPECT_EQ(k.state.thermalRows(), k.thermal);
    }
}

TEST(SensorsPageStateTests, RowsKeepSampleOrderAndLabelFansByIndex) {
    const SensorsPageState state = sensorsState(laptopSensors(), std::nullopt);
    // The rows are not sorted by heat: "SoC Die" stays fourth with the highest reading of all.
    // Unlike the summary's stats, they list all five groups.
    EXPECT_EQ(labels(state.temperatureRows()),
              (std::vector<std::string>{"CPU Performance Cores", "CPU Efficiency Cores", "GPU",
                                        "SoC Die", "Battery"}));
    EXPECT_EQ(state.fanRows(), (Rows{{"Fan 1", rpm(2400)}, {"Fan 2", rpm(0)}}));
    // Fans are numbered by their index, not their place in the list.
    SensorsSample gap = laptopSensors();
    // A label is the index plus one, so the indexes 0, 2 and 3 become "Fan 1", "Fan 3" and "Fan
    // 4". Counting places in the list would give "Fan 2" for the second one.
    gap.fans = {{0, 1000, {}, {}}, {2, 1100, {}, {}}, {3, 1200, {}, {}}};
    EXPECT_EQ(labels(sensorsState(gap, std::nullopt).fanRows()),
              (std::vector<std::string>{"Fan 1", "Fan 3", "Fan 4"}));
    // Two fans in key figures at most.
    EXPECT_EQ(sensorsState(gap, std::nullopt).kpis().size(), 3u);
    // Without a sample the lists are empty; unlike the GPU rows, there are no placeholder rows, as
    // the groups and fans are known only from a sample.
    EXPECT_TRUE(sensorsState(std::nullopt, std::nullopt).temperatureRows().empty());
    EXPECT_TRUE(sensorsState(std::nullopt, std::nullopt).fanRows().empty());
}

// MARK: - Power

PowerPageState powerState(std::optional<PowerSample> sample,
                          std::optional<std::string> reason = {}) {
    PowerPageState state;
    state.power.sample = std::move(sample);
    state.power.unavailableReason = std::move(reason);
    return state;
}

PowerSample parts(std::optional<double> cpu, std::optional<double> gpu, std::optional<double> ne,
                  std::optional<double> dram, std::optional<double> system) {
    // An empty argument stands for a figure that was not read, 0.0 for one that was read as zero,
    // and the breakdown treats them differently. The cluster figures have no argument and stay
    // unset; a test that needs them sets them afterwards.
    PowerSample p;
    p.cpu = cpu;
    p.gpu = gpu;
    p.neuralEngine = ne;
    p.dram = dram;
    p.system = system;
    return p;
}

// A segment of the power bar without its color, which is checked in a test of its own.
struct Seg {
    std::string label;
    double watts;
    bool operator==(const Seg&) const = default;
};

std::vector<Seg> segments(const PowerPageState& state) {
    std::vector<Seg> out;
    // Any palette would do here, since only label and watts are kept.
    for (const auto& s : state.breakdown(Theme::ChartPalette::standard)) {
        out.push_back({s.label, s.watts});
    }
    return out;
}

TEST(PowerPageStateTests, SummaryBreakdownAndRowsFromFedReadings) {
    PowerSample withClusters = parts(2.0, 1.0, std::nullopt, std::nullopt, std::nullopt);
    // The clusters are a split of the CPU's 2.0 W, 1.6 + 0.4, and not additional parts. The chip
    // sum must stay 2 + 1 = 3 W and not become 5 W.
    withClusters.performanceClusters = 1.6;
    withClusters.efficiencyCluster = 0.4;
    PowerSample onlyClusters;
    // Cluster figures on their own make no CPU figure and no chip sum, so the hero shows a dash
    // and the bar is empty, yet the cluster row is still listed.
    onlyClusters.performanceClusters = 1.1;
    // Counters that stopped moving leave the CPU and Neural Engine out; the
    // sampler says so in its note.
    PowerSample stuck = parts(std::nullopt, 0.8, std::nullopt, 0.4, 7.5);
    stuck.note = "Power counters are not updating on this system.";

    struct Case {
        const char* label;
        PowerPageState state;
        std::string hero;
        std::optional<std::string> caption;
        Rows stats;
        std::vector<Seg> breakdown;
        Rows rows;
    };
    // "Chip" is the sum of the parts that were read, and "Rest of System" is the system figure
    // less that sum, but at least 0. In the first case that is 3 + 1 + 0 + 0.5 = 4.5 and 6 - 4.5 =
    // 1.5; in the second, 4 - 5 becomes 0. Without a system figure there is no rest, and the hero
    // falls back on the chip sum. A part read as zero keeps its segment and row, while a missing
    // one gets neither; the stats list all four names regardless.
    const Case cases[] = {
        {"laptop with a system figure",
         powerState(parts(3.0, 1.0, 0.0, 0.5, 6.0)),
         w(6.0),
         "System power",
         {{"CPU", w(3)}, {"GPU", w(1)}, {"Neural Engine", w(0)}, {"System", w(6)}},
         {{"CPU", 3}, {"GPU", 1}, {"Neural Engine", 0}, {"Memory", 0.5}, {"Rest of System", 1.5}},
         {{"System", w(6)},
          {"Chip", w(4.5)},
          {"CPU", w(3)},
          {"GPU", w(1)},
          {"Neural Engine", w(0)},
          {"Memory", w(0.5)},
          {"Rest of System", w(1.5)}}},
        {"system below its parts: Rest of System is 0 and still listed",
         powerState(parts(3.0, 2.0, std::nullopt, std::nullopt, 4.0)),
         w(4.0),
         "System power",
         {{"CPU", w(3)}, {"GPU", w(2)}, {"Neural Engine", dash}, {"System", w(4)}},
         {{"CPU", 3}, {"GPU", 2}, {"Rest of System", 0}},
         {{"System", w(4)},
          {"Chip", w(5)},
          {"CPU", w(3)},
          {"GPU", w(2)},
          {"Rest of System", w(0)}}},
        {"no system figure: the chip sum with its caption, cluster rows last",
         powerState(withClusters),
         w(3.0),
         "Chip power",
         {{"CPU", w(2)}, {"GPU", w(1)}, {"Neural Engine", dash}, {"System", dash}},
         {{"CPU", 2}, {"GPU", 1}},
         {{"Chip", w(3)},
          {"CPU", w(2)},
          {"GPU", w(1)},
          {"Performance Clusters", w(1.6)},
          {"Efficiency Cluster", w(0.4)}}},
        {"stuck counters: the parts that still move",
         powerState(stuck),
         w(7.5),
         "System power",
         {{"CPU", dash}, {"GPU", w(0.8)}, {"Neural Engine", dash}, {"System", w(7.5)}},
         {{"GPU", 0.8}, {"Memory", 0.4}, {"Rest of System", 6.3}},
         {{"System", w(7.5)},
          {"Chip", w(1.2)},
          {"GPU", w(0.8)},
          {"Memory", w(0.4)},
          {"Rest of System", w(6.3)}}},
        {"only cluster figures: no bar, no hero",
         powerState(onlyClusters),
         dash,
         std::nullopt,
         {{"CPU", dash}, {"GPU", dash}, {"Neural Engine", dash}, {"System", dash}},
         {},
         {{"Performance Clusters", w(1.1)}}},
        {"waiting for the first reading: a caption that names no scope",
         powerState(std::nullopt),
         dash,
         "Power draw " + dash,
         {{"CPU", dash}, {"GPU", dash}, {"Neural Engine", dash}, {"System", dash}},
         {},
         {}},
        {"no sample (this machine)",
         powerState(std::nullopt, "Power readings are not available on this computer"),
         dash,
         std::nullopt,
         {{"CPU", dash}, {"GPU", dash}, {"Neural Engine", dash}, {"System", dash}},
         {},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const ModuleSummary summary = k.state.summary();
        EXPECT_EQ(summary.title, "Power");
        EXPECT_EQ(summary.hero.text(), k.hero);
        EXPECT_EQ(summary.caption, k.caption);
        EXPECT_FALSE(summary.status);
        EXPECT_FALSE(summary.statusText);
        // Here the reason is passed on as it is. The longer sentence about what would show is made
        // by the page content, not by the state.
        EXPECT_EQ(summary.unavailableReason, k.state.power.unavailableReason);
        EXPECT_EQ(summary.stats, k.stats);
        const auto got = segments(k.state);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(got.size(), k.breakdown.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].label, k.breakdown[i].label);
            // The rest is the result of sums and a subtraction, such as 7.5 - (0.8 + 0.4), and
            // need not equal 6.3 to the last bit.
            EXPECT_NEAR(got[i].watts, k.breakdown[i].watts, 1e-9);
        }
        EXPECT_EQ(pairs(k.state.powerRows(Theme::ChartPalette::standard)), k.rows);
    }
}

TEST(PowerPageStateTests, SegmentsFadeTheHueAndOnlySegmentRowsHaveSwatches) {
    // All five figures are set and the system lies above the sum of its parts, so every kind of
    // segment appears.
    const PowerPageState state = powerState(parts(3.0, 1.0, 0.2, 0.5, 6.0));
    // Theme colors have to be resolved for an appearance before they can be compared; both sides
    // use this same one.
    const Appearance light{};
    const Rgba hue = Theme::hue(Theme::ChartPalette::standard, Theme::Metric::power).resolve(light);
    const auto bar = state.breakdown(Theme::ChartPalette::standard);
    ASSERT_EQ(bar.size(), 5u);
    // The first four segments are the parts that were read. Each takes the hue's own alpha times
    // the opacity at its position, so the order of the parts decides how strong each one looks.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(bar[i].label);
        EXPECT_NEAR(bar[i].color.resolve(light).alpha,
                    hue.alpha * Theme::Chart::segmentOpacities[i], 1e-6);
    }
    // The rest of the system is not a measured part, so it takes the color for free space instead
    // of a faded hue.
    EXPECT_EQ(bar[4].color.resolve(light), Theme::Chart::freeSegmentColor().resolve(light));
    for (const auto& row : state.powerRows(Theme::ChartPalette::standard)) {
        SCOPED_TRACE(row.label);
        // A swatch ties a row to its segment in the bar. "System" and "Chip" are totals without a
        // segment and must not have one.
        EXPECT_EQ(row.swatch.has_value(), row.label != "System" && row.label != "Chip");
    }
}

// MARK: - Charts

struct Models {
    // Declared before the models, which are built from its scheduler and executor. Members are
    // destroyed in reverse order, so the harness also outlives them.
    testing::SchedulerHarness harness;
    ModuleModels models{harness.scheduler, harness.executor,
                        std::make_shared<testing::FakeRunningApplications>()};
};

// A spec draws on two sources: the models supply the histories, and the GPU state passed in
// decides between activity and utilization and whether there is a Neural Engine line. The cases
// vary the state by hand while the models stay the same.
TEST(SiliconChartSpecTests, EachModuleChartsItsFeed) {
    Models m;
    GPUSample withNeural = residencySample();
    withNeural.neuralEngineActive = 0.1;
    // Taken by reference, because the cases hold addresses of its histories. A copied feed would
    // have buffers at other addresses and the comparison would fail.
    const auto& gpuFeed = m.models.silicon.gpu->feed();
    struct Case {
        const char* label;
        DashboardModule module;
        GPUPageState gpu;
        bool detailed;
        // The expected address, not the expected content: the chart has to read the feed's own
        // buffer to follow new readings.
        const MetricRingBuffer* first;
        std::size_t series;
        bool automatic;
        // Used only with a fixed scale. The power case scales automatically, and its 0 is there
        // just to fill the field.
        float maximum;
        double interval;
        std::string metricName;
        std::vector<std::string> legend;
        std::vector<std::string> widest;
    };
    // The second line needs both the detailed chart and a Neural Engine figure in the state: the
    // tile has the figure but is not detailed, and the page without the figure has one line. A
    // legend comes only with the second line.
    const Case cases[] = {
        {"GPU tile",
         DashboardModule::gpu,
         gpuState(withNeural),
         false,
         &gpuFeed.history(0),
         1,
         false,
         1,
         2,
         "GPU active",
         {},
         {"100%"}},
        {"GPU page with the Neural Engine",
         DashboardModule::gpu,
         gpuState(withNeural),
         true,
         &gpuFeed.history(0),
         2,
         false,
         1,
         2,
         "GPU active",
         {"GPU", "Neural Engine"},
         {"100%"}},
        {"GPU page without Neural Engine figures",
         DashboardModule::gpu,
         gpuState(residencySample()),
         true,
         &gpuFeed.history(0),
         1,
         false,
         1,
         2,
         "GPU active",
         {},
         {"100%"}},
        {"GPU in accelerator fallback",
         DashboardModule::gpu,
         gpuState(GPUSample::fromAccelerator(driverStatistics())),
         true,
         &gpuFeed.history(0),
         1,
         false,
         1,
         2,
         "GPU utilization",
         {},
         {"100%"}},
        {"sensors",
         DashboardModule::sensors,
         GPUPageState{},
         true,
         &m.models.silicon.sensors->feed().history(0),
         1,
         false,
         110,
         5,
         "Hottest temperature",
         {},
         {"188°C"}},
        {"power",
         DashboardModule::power,
         GPUPageState{},
         false,
         &m.models.silicon.power->feed().history(0),
         1,
         true,
         0,
         2,
         "Power",
         {},
         {"88.8 W", "888 W"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const ChartSpec spec =
            siliconChartSpec(k.module, m.models, k.gpu, k.detailed, Theme::ChartPalette::standard);
        // Stops the test on a mismatch, as the series are read by index below.
        ASSERT_EQ(spec.series.size(), k.series);
        EXPECT_EQ(spec.series[0].history, k.first);
        EXPECT_TRUE(spec.series[0].isPrimary);
        EXPECT_FALSE(spec.series[0].dash);
        EXPECT_TRUE(spec.thresholds.empty());
        EXPECT_EQ(spec.scale, k.automatic ? LiveChart::Scale::automaticScale()
                                          : LiveChart::Scale::fixed(k.maximum));
        EXPECT_EQ(spec.interval, k.interval);
        EXPECT_EQ(spec.metricName, k.metricName);
        EXPECT_EQ(spec.widestLabels, k.widest);
        std::vector<std::string> legend;
        for (const auto& item : spec.legend) {
            legend.push_back(item.title);
        }
        EXPECT_EQ(legend, k.legend);
        // Applies to the GPU page with the Neural Engine. Its line reads the second history of the
        // same feed and is dashed in chart and legend alike, so that the two can be matched.
        if (k.series == 2) {
            const auto& neural = spec.series[1];
            EXPECT_EQ(neural.history, &gpuFeed.history(1));
            EXPECT_FALSE(neural.isPrimary);
            EXPECT_EQ(neural.dash, (std::vector<double>{3, 2.5}));
            EXPECT_EQ(neural.name, "Neural Engine");
            EXPECT_TRUE(spec.legend[1].dashed);
        }
    }
}

TEST(SiliconChartSpecTests, FormatsUseTheModulesUnits) {
    Models m;
    // An empty state is not a fallback and holds no readings, so the format has to come from the
    // module alone.
    const GPUPageState none;
    EXPECT_EQ(
        siliconChartSpec(DashboardModule::gpu, m.models, none, false, Theme::ChartPalette::standard)
            .format(0.5f),
        pct(0.5));
    // The expected text starts from the same float. 12.34f widened to double is not quite 12.34,
    // and using the float on both sides keeps that difference out of the comparison.
    EXPECT_EQ(siliconChartSpec(DashboardModule::power, m.models, none, false,
                               Theme::ChartPalette::standard)
                  .format(12.34f),
              w(12.34f));
    // The chart's format gives the plain temperature, the same text as elsewhere on the page, here
    // for 71 degrees.
    EXPECT_EQ(siliconChartSpec(DashboardModule::sensors, m.models, none, false,
                               Theme::ChartPalette::standard)
                  .format(71.f),
              c(71));
}

}  // namespace
}  // namespace quillmere
