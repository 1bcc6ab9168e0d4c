/*
 * Feeds hand-built power, battery, GPU and sensor readings to the SiliconPageContent functions and
 * compares the titles, captions, meters, notes and bar widths they return. The larger tests walk a
 * table: each case fills a fresh page state or argument, and its label is put on the trace so that
 * a failure names it. Expected readings are formatted through DisplayValue by the small helpers at
 * the top, so a new number format does not break a case, while a wrong value or unit does. Words
 * around the readings, such as "max " or "avg ", are spelled out and must match exactly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Pages/SiliconPageContent.h"

namespace quillmere {
namespace {

using namespace SiliconPageContent;

// Kept as a std::string so that it can be joined to other text, as in "of " + dash for a GPU whose
// peak is unknown.
const std::string dash(DisplayValue::placeholderText);

// Takes a fraction, not a percentage: a utilization of 42 percent is passed as 0.42.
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

// MARK: - Power

BatteryStatus onBattery() {
    BatteryStatus b;
    b.charge = 0.8f;
    b.state = BatteryState::discharging;
    // 125 minutes are 2 hours and 5 minutes, which the battery hero's caption has to show as "2:05
    // remaining".
    b.minutesRemaining = 125;
    return b;
}

// The title depends on whether the machine has a battery, the Battery hero on whether that battery
// was read. The last case separates the two: it keeps "Battery & Power" as its title but has the
// Power hero alone.
TEST(PowerPageContentTests, TitleAndHeroesFollowTheBattery) {
    PowerSample sample;
    // The CPU figure differs from the system figure so that the first hero's value shows which one
    // was taken: it must be the 6 W of the system, not the 2 W of the CPU.
    sample.cpu = 2;
    sample.system = 6;
    BatteryStatus charged;
    charged.charge = 1.0f;
    charged.state = BatteryState::charged;

    struct Case {
        const char* label;
        bool hasBattery;
        std::optional<BatteryStatus> battery;
        std::optional<std::string> batteryReason;
        std::string title;
        std::vector<std::string> heroLabels;
        // Compared only when there is a second hero, so the cases without a Battery hero leave it
        // empty.
        std::optional<std::string> batteryCaption;
    };
    const Case cases[] = {
        {"no battery: Power, one hero", false, std::nullopt, std::nullopt, "Power", {"Power"}, {}},
        {"battery on its way down",
         true,
         onBattery(),
         std::nullopt,
         "Battery & Power",
         {"Power", "Battery"},
         "2:05 remaining"},
        {"battery without minutes: the status text",
         true,
         charged,
         std::nullopt,
         "Battery & Power",
         {"Power", "Battery"},
         "Charged"},
        {"battery that cannot be read: no Battery hero",
         true,
         std::nullopt,
         "Battery charge unavailable",
         "Battery & Power",
         {"Power"},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PowerPageState state;
        state.power.sample = sample;
        // A reason is set although a sample is held. The summary must drop it, because there is a
        // reading to show; that is why no case here expects an unavailable reason.
        state.power.unavailableReason = "kept out of the header";
        state.battery.battery = k.battery;
        state.battery.unavailableReason = k.batteryReason;
        const ModuleSummary summary = powerSummary(state, k.hasBattery);
        EXPECT_EQ(summary.title, k.title);
        EXPECT_FALSE(summary.unavailableReason);
        const auto heroes = powerHeroes(state, k.hasBattery);
        std::vector<std::string> heroLabels;
        for (const auto& hero : heroes) {
            // A hero without a label becomes an empty string, which then fails the comparison of
            // the lists instead of reading an empty optional.
            heroLabels.push_back(hero.label.value_or(""));
        }
        EXPECT_EQ(heroLabels, k.heroLabels);
        EXPECT_EQ(heroes[0].value.text(), w(6));
        EXPECT_EQ(heroes[0].caption, "System power");
        if (heroes.size() > 1) {
            EXPECT_EQ(heroes[1].caption, k.batteryCaption);
        }
    }
}

// A machine without a battery and without power readings: the page says in
// one sentence what would be there and why it is not, in place of a lone "–"
// under a battery symbol.
TEST(PowerPageContentTests, WithNothingToShowThePageSaysWhy) {
    const std::string reason = "Power readings are not available on this computer";
    struct Case {
        const char* label;
        bool hasBattery;
        bool hasSample;
        bool showsReason;
    };
    // The reason shows only when there is neither a battery nor a power sample. Either one gives
    // the page something to display, and the reason is then left out.
    const Case cases[] = {
        {"no battery, no reading", false, false, true},
        {"no battery, an earlier reading still held", false, true, false},
        {"a battery to show", true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PowerPageState state;
        state.power.unavailableReason = reason;
        if (k.hasSample) {
            // An empty sample is enough: what counts is that a sample is held, not that any figure
            // in it is set.
            state.power.sample = PowerSample{};
        }
        const auto summary = powerSummary(state, k.hasBattery);
        // An assertion that stops the test, since the checks below read the optional's content
        // when a reason is expected.
        ASSERT_EQ(summary.unavailableReason.has_value(), k.showsReason);
        if (k.showsReason) {
            // Searching backwards from position 0 can match only at the very start, so this says
            // that the text begins with the feed's reason and a colon.
            EXPECT_EQ(summary.unavailableReason->rfind(reason + ": ", 0), 0u)
                << "the feed's reason leads";
            EXPECT_NE(summary.unavailableReason->find("RAPL"), std::string::npos);
            EXPECT_EQ(summary.unavailableReason->back(), '.');
        }
    }
    EXPECT_EQ(powerSymbol(false), "powerplug") << "no battery symbol without a battery";
    EXPECT_EQ(powerSymbol(true), "battery.100percent");
    // A reason the function has no explanation for comes back word for word, without a colon,
    // further sentence or full stop.
    EXPECT_EQ(powerUnavailableText("Something else failed"), "Something else failed");
}

TEST(GPUPageContentTests, TheUnavailableGPUSaysWhatWouldShowAndWhy) {
    // The Linux sources read no GPU frequency, so the sentence does not
    // promise one.
    EXPECT_EQ(gpuUnavailableText("GPU activity is not available on this computer"),
              "GPU activity is not available on this computer: how busy the GPU is and its memory "
              "come from the Intel (i915, xe) and AMD (amdgpu) graphics drivers, and none of them "
              "reports here.");
    // A failed read is not a missing driver, so no explanation about drivers is added and the
    // reason is returned unchanged.
    EXPECT_EQ(gpuUnavailableText("GPU statistics could not be read"),
              "GPU statistics could not be read");
}

TEST(GPUPageContentTests, AStillIdleCounterIsToldApartFromAMachineWithoutOne) {
    // The driver is there and counts; its idle counter did not move. Saying
    // that no driver reports here would send the user looking for one.
    const std::string text =
        gpuUnavailableText("GPU activity counters are not updating on this computer");
    EXPECT_EQ(text.rfind("GPU activity counters are not updating on this computer: ", 0), 0u);
    EXPECT_NE(text.find("idle counter has not moved"), std::string::npos);
    // The explanation for a machine without a driver must not slip in here. The two reasons share
    // their first words, "GPU activity", so matching on those alone would mix them up.
    EXPECT_EQ(text.find("none of them reports here"), std::string::npos);
    EXPECT_EQ(text.back(), '.');
}

// Each segment gets its share of the full width less 1 for its gap, and never less than 0. In the
// first case the values add up to 6 and the width is 120: 3 gives 60 - 1 = 59, 1 gives 20 - 1 =
// 19, 0.5 gives 10 - 1 = 9 and 1.5 gives 30 - 1 = 29. The zero value keeps its place in the result
// with width 0, so widths and values stay matched by index.
TEST(PowerPageContentTests, StackedBarSharesTheWidthLessTheGaps) {
    struct Case {
        const char* label;
        std::vector<double> values;
        double width;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {"shares of 101 points", {3, 1, 0, 0.5, 1.5}, 120, {59, 19, 0, 9, 29}},
        {"all zero: the total counts as 1, nothing is drawn", {0, 0, 0}, 300, {0, 0, 0}},
        {"one value fills all but its gap", {4}, 200, {199}},
        {"no segments", {}, 200, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const auto got = stackedBarWidths(k.values, k.width);
        ASSERT_EQ(got.size(), k.widths.size());
        // The widths come from floating-point division, so they are compared within a tiny
        // tolerance, not for equality.
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], k.widths[i], 1e-9) << i;
        }
    }
    EXPECT_EQ(stackedBarSpokenValue({"CPU", "GPU"}, {1.2, 0.4},
                                    [](double v) { return DisplayValue::fromWatts(v).text(); }),
              "CPU " + w(1.2) + ", GPU " + w(0.4));
    // With an empty formatter the names are spoken alone, without values.
    EXPECT_EQ(stackedBarSpokenValue({"CPU", "GPU"}, {1.2, 0.4}, {}), "CPU, GPU");
}

// MARK: - Sensors

TEST(SensorsPageContentTests, TemperatureMetersFillTo110Degrees) {
    SensorsSample sample;
    // Each entry gives the group, its average, its hottest reading and a last number that none of
    // these meters shows. The meter's value and fill follow the hottest reading: 66 of 110 fills
    // 0.6, while the average of 58 appears only in the detail and the spoken text.
    sample.temperatures = {{TemperatureGroup::gpu, 58, 66, 4},
                           {TemperatureGroup::soc, 100, 121, 1}};
    const auto meters = temperatureMeters(sample);
    ASSERT_EQ(meters.size(), 2u);
    EXPECT_EQ(meters[0], (Meter{"GPU", c(66), static_cast<float>(66 / 110.0), "avg " + c(58),
                                "GPU temperature", "hottest " + c(66) + ", average " + c(58)}));
    // Beyond the ceiling the fraction is handed on unchanged; the meter clamps.
    EXPECT_FLOAT_EQ(meters[1].fraction, 1.1f);
    // Without a sample there are no meters at all, not meters with placeholders.
    EXPECT_TRUE(temperatureMeters(std::nullopt).empty());
}

// Without a chip profile the soc group is the kernel's CPU package sensor
// and is titled so, on the meter and in what it says.
TEST(SensorsPageContentTests, TemperatureMetersTakeTheSamplesTitles) {
    SensorsSample sample;
    sample.temperatures = {{TemperatureGroup::soc, 50, 52, 1}};
    sample.hasChipProfile = false;
    const auto meters = temperatureMeters(sample);
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].label, "CPU Package");
    EXPECT_EQ(meters[0].spokenLabel, "CPU Package temperature");
    // The same sample is asked again with only this flag changed, so the title must come from the
    // flag and not from the group alone.
    sample.hasChipProfile = true;
    EXPECT_EQ(temperatureMeters(sample)[0].label, "SoC Die");
}

// The fill is the speed's place between minimum and maximum, held within 0 and 1. For 3000 between
// 1000 and 5000 it is 2000 / 4000 = 0.5, and for 2400 between 1200 and 6000 it is 1200 / 4800 =
// 0.25. A stopped fan lies below its minimum and gives 0, and 7000 over a maximum of 6000 gives 1.
// When the minimum is missing there is no range to place the speed in, so the meter is empty.
TEST(SensorsPageContentTests, FanMetersPlaceTheSpeedBetweenItsLimits) {
    struct Case {
        const char* label;
        std::vector<FanReading> fans;
        std::vector<Meter> meters;
    };
    const Case cases[] = {
        {"one fan at index 0, halfway",
         {{0, 3000, 1000, 5000}},
         {{"Fan", rpm(3000), 0.5f, "max " + rpm(5000), {}, {}}}},
        {"two fans, one stopped below its minimum",
         {{0, 2400, 1200, 6000}, {1, 0, 1200, 6000}},
         {{"Fan 1", rpm(2400), 0.25f, "max " + rpm(6000), {}, {}},
          {"Fan 2", rpm(0), 0.f, "max " + rpm(6000), {}, {}}}},
        {"no limits: empty, no detail",
         {{0, 1800, std::nullopt, std::nullopt}},
         {{"Fan", rpm(1800), 0.f, std::nullopt, {}, {}}}},
        {"only a maximum: empty, but the maximum is shown",
         {{0, 1800, std::nullopt, 4000}},
         {{"Fan", rpm(1800), 0.f, "max " + rpm(4000), {}, {}}}},
        {"above the maximum stops at full",
         {{0, 7000, 1200, 6000}},
         {{"Fan", rpm(7000), 1.f, "max " + rpm(6000), {}, {}}}},
        {"no fans", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Whole meters are compared, so the order, the count and the spoken texts left empty all
        // have to match as well.
        EXPECT_EQ(fanMeters(k.fans), k.meters);
    }
}

TEST(SensorsPageContentTests, ThermalPillShowsTheAlertElseTheLevel) {
    struct Case {
        const char* label;
        std::optional<ThermalStatus> thermal;
        ThermalPill pill;
    };
    // A pill is the alert level, the shown text and the spoken text. Nominal and fair give no
    // level, only the name of the state. Serious gives an elevated alert, and the same level while
    // throttling gives a high one. The 200 seconds of throttling do not appear in the pill.
    const Case cases[] = {
        {"no status", std::nullopt, {std::nullopt, dash, "Unknown"}},
        {"nominal",
         ThermalStatus{ThermalLevel::nominal, ThermalPressure::nominal, false, {}},
         {std::nullopt, "Nominal", "Nominal"}},
        {"fair, no pressure (Linux)",
         ThermalStatus{ThermalLevel::fair, std::nullopt, false, {}},
         {std::nullopt, "Fair", "Fair"}},
        {"serious",
         ThermalStatus{ThermalLevel::serious, std::nullopt, false, {}},
         {StatusLevel::elevated, "Thermal Pressure Serious", "Thermal Pressure Serious"}},
        {"throttling",
         ThermalStatus{ThermalLevel::serious, std::nullopt, true, 200.0},
         {StatusLevel::high, "Throttling", "Throttling"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(thermalPill(k.thermal), k.pill);
    }
}

// MARK: - GPU

TEST(GPUPageContentTests, MetersAndNotes) {
    GPUSample half;
    half.activeResidency = 0.3;
    half.frequencyMHz = 700;
    half.maxFrequencyMHz = 1400;
    // These samples are built from one another, so the order matters: noFrequency starts from
    // noPeak and therefore lacks both figures, while peakOnly starts from half again and keeps its
    // 1400 MHz.
    GPUSample noPeak = half;
    noPeak.maxFrequencyMHz.reset();
    GPUSample noFrequency = noPeak;  // i915 and xe: powered-on time only
    noFrequency.frequencyMHz.reset();
    GPUSample peakOnly = half;
    peakOnly.frequencyMHz.reset();
    GPUSample neural = half;
    neural.neuralEngineActive = 0.2;
    // Built from the driver's figures, with a utilization of 0.42 and no memory figures. It
    // switches the GPU meter from "Frequency" to "Utilization".
    const GPUSample fallback = GPUSample::fromAccelerator({0.42, std::nullopt, std::nullopt});
    PowerSample noted;
    noted.gpu = 1;
    // Has to be set before the table is built, because the last case reads the note's text from
    // this sample.
    noted.note = "Per-cluster and memory power are not available on this system.";
    const std::string powerReason = "Power readings are not available on this computer";
    const std::string noNeural = "This computer does not report Neural Engine activity.";

    struct Case {
        const char* label;
        std::optional<GPUSample> gpu;
        std::optional<PowerSample> power;
        std::optional<std::string> powerReason;
        Meter gpuMeter;
        Meter neuralMeter;
        std::vector<std::string> notes;
    };
    // The frequency meter fills to current over peak, 700 / 1400 = 0.5, and stays empty when
    // either is missing. The "of" detail appears as soon as one of the two is known, with a dash
    // for an unknown peak.
    const Case cases[] = {
        {"no sample yet",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Frequency", dash, 0, {}, "GPU frequency", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"neither frequency known: one dash, no \"of –\"",
         noFrequency,
         std::nullopt,
         std::nullopt,
         {"Frequency", dash, 0, {}, "GPU frequency", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"only the peak known",
         peakOnly,
         std::nullopt,
         std::nullopt,
         {"Frequency", dash, 0, "of " + mhz(1400), "GPU frequency", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"half the peak",
         half,
         std::nullopt,
         std::nullopt,
         {"Frequency", mhz(700), 0.5f, "of " + mhz(1400), "GPU frequency", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"no peak: empty meter, placeholder detail",
         noPeak,
         std::nullopt,
         std::nullopt,
         {"Frequency", mhz(700), 0, "of " + dash, "GPU frequency", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"accelerator fallback",
         fallback,
         std::nullopt,
         std::nullopt,
         {"Utilization", pct(0.42), 0.42f, {}, "GPU utilization", {}},
         {"Active", dash, 0, {}, "Neural Engine active", {}},
         {noNeural}},
        {"Neural Engine reported, power feed unavailable",
         neural,
         std::nullopt,
         powerReason,
         {"Frequency", mhz(700), 0.5f, "of " + mhz(1400), "GPU frequency", {}},
         {"Active", pct(0.2), 0.2f, {}, "Neural Engine active", {}},
         {powerReason}},
        {"a held note wins over the reason",
         neural,
         noted,
         powerReason,
         {"Frequency", mhz(700), 0.5f, "of " + mhz(1400), "GPU frequency", {}},
         {"Active", pct(0.2), 0.2f, {}, "Neural Engine active", {}},
         {*noted.note}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        GPUPageState state;
        state.gpu.sample = k.gpu;
        state.power.sample = k.power;
        state.power.unavailableReason = k.powerReason;
        EXPECT_EQ(gpuMeter(state), k.gpuMeter);
        EXPECT_EQ(neuralEngineMeter(state), k.neuralMeter);
        // The note about missing Neural Engine activity appears only while no activity figure is
        // held. Once there is one, the notes turn to power: the sample's own note first, else the
        // feed's reason.
        EXPECT_EQ(neuralEngineNotes(state), k.notes);
    }
}

}  // namespace
}  // namespace quillmere
