/*
 * Feeds hand-built energy counter deltas to PowerCalculator and checks the watts, source and note
 * that come out. Energy lists become an IOReportDelta through energyDelta, one or two of these go
 * into a PowerRaw, and calculate turns that into a PowerSample. The calculator carries state
 * between calls, namely the zero streak, whether the CPU counter ever moved and a channel layout
 * for each delta position, so tests that reuse one instance depend on the order of their calls.
 * The remaining tests cover unit conversion, channel lookup, the bounds on system power and the
 * JSON form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/CodingError.h"
#include "Providers/PowerCalculator.h"

namespace quillmere {
namespace {

using Source = PowerSample::Source;
constexpr std::uint64_t second = 1'000'000'000;

// One channel and its counter increase. With the default unit and interval, a value of
// 1'000'000'000 reads as 1 W.
struct Energy {
    std::string name;
    std::int64_t value;
    std::string unit = "nJ";
};

// A delta of simple energy channels of one group, laid out as the sampler
// lays it out.
IOReportDelta energyDelta(const std::string& group, const std::vector<Energy>& channels,
                          std::uint64_t interval = second) {
    IOReportDelta delta;
    for (const Energy& e : channels) {
        // Channels and values grow in step, one value to a simple channel, so value i belongs to
        // channel i. The empty last member means the channel has no states.
        delta.channels.push_back({group, "", e.name, e.unit, IOReportChannel::Format::simple, {}});
        delta.values.push_back(e.value);
    }
    // The offsets are derived from the channel list, so this has to follow the loop that fills it.
    delta.offsets = IOReportDelta::offsetsFor(delta.channels);
    delta.intervalNanoseconds = interval;
    return delta;
}

// Tests write fractions of this as integer arithmetic, so watt / 8 is exactly 125'000'000 nJ, or
// 0.125 W over the default second.
constexpr std::int64_t watt = 1'000'000'000;  // nanojoules in one second

TEST(PowerCalculatorTests, JoulesPerUnit) {
    struct Case {
        const char* unit;
        std::optional<double> joules;
    };
    // Matching is exact and case-sensitive: mJ is accepted but MJ is not. The micro sign U+00B5
    // counts as a micro prefix, while the look-alike Greek letter U+03BC does not. Plain J has no
    // factor either.
    const Case cases[] = {{"mJ", 0.001},        {"uJ", 0.000001},           {"\xC2\xB5J", 0.000001},
                          {"nJ", 0.000000001},  {"J", std::nullopt},        {"", std::nullopt},
                          {"MJ", std::nullopt}, {"\xCE\xBCJ", std::nullopt}};  // Greek mu
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(PowerCalculator::joulesPerUnit(c.unit), c.joules);
    }
}

TEST(PowerCalculatorTests, WattsOfOneChannel) {
    const IOReportDelta delta = energyDelta(
        "Energy Model", {{"a", 3000, "mJ"}, {"b", 5, "J"}, {"c", 5, ""}, {"d", -5}, {"e", 0}},
        2 * second);
    // 3000 mJ is 3 J, and 3 J spread over the 2 s interval gives 1.5 W.
    EXPECT_DOUBLE_EQ(*PowerCalculator::watts(delta, 0), 1.5);
    EXPECT_EQ(PowerCalculator::watts(delta, 1), std::nullopt);  // joules are no known unit
    EXPECT_EQ(PowerCalculator::watts(delta, 2), std::nullopt);
    EXPECT_EQ(PowerCalculator::watts(delta, 3), std::nullopt);  // a counter gone backwards
    // An unmoved counter is a valid 0 W at this level. Treating a zero CPU reading as no
    // measurement happens later, in calculate.
    EXPECT_EQ(PowerCalculator::watts(delta, 4), 0.0);
    // The index is optional, so a lookup that found no channel can be passed on unchecked. An
    // index past the five channels gives no figure either.
    EXPECT_EQ(PowerCalculator::watts(delta, std::nullopt), std::nullopt);
    EXPECT_EQ(PowerCalculator::watts(delta, 9), std::nullopt);

    IOReportDelta instant = delta;
    // Without elapsed time there is nothing to divide by, so the result is absent instead of
    // infinite.
    instant.intervalNanoseconds = 0;
    EXPECT_EQ(PowerCalculator::watts(instant, 0), std::nullopt);

    IOReportDelta states = delta;
    // Value and interval are still those that gave 1.5 W; the format alone rules the channel out.
    states.channels[0].format = IOReportChannel::Format::state;
    states.channels[0].states = {"IDLE"};
    EXPECT_EQ(PowerCalculator::watts(states, 0), std::nullopt);
}

TEST(PowerCalculatorTests, LayoutFindsTheFirstChannelOfEachName) {
    // The order is deliberately awkward: ANE precedes ANE0, the numbered clusters are reversed,
    // and CPU Energy appears twice so that the first of the pair, index 6, has to win.
    const IOReportDelta delta = energyDelta("Energy Model", {{"ANE", 0},
                                                             {"DRAM", 0},
                                                             {"PACC1_CPU", 0},
                                                             {"ANE0", 0},
                                                             {"EACC_CPU", 0},
                                                             {"PACC0_CPU", 0},
                                                             {"CPU Energy", 0},
                                                             {"CPU Energy", 0},
                                                             {"PACC_CPU", 0}});
    const auto layout = PowerCalculator::layout(delta.channels);
    EXPECT_TRUE(layout.hasEnergyModel);
    EXPECT_FALSE(layout.hasCLPC);
    EXPECT_EQ(layout.neuralEngine, 3u);  // ANE0 anywhere wins over an earlier ANE
    EXPECT_EQ(layout.dram, 1u);          // DRAM when there is no DRAM0
    EXPECT_EQ(layout.efficiencyCluster, 4u);
    EXPECT_EQ(layout.cpu, 6u);
    // Lookup goes by channel name alone, so this index is filled even though the delta's group is
    // not CLPC. The hasCLPC flag is what tells the two families apart.
    EXPECT_EQ(layout.clpcCPU, 6u);
    EXPECT_EQ(layout.gpu, std::nullopt);
    // Clusters are listed by name, not by position: PACC_CPU at 8, then PACC0_CPU at 5, then
    // PACC1_CPU at 2.
    EXPECT_EQ(layout.performanceClusters, (std::vector<std::size_t>{8, 5, 2}));
}

TEST(PowerCalculatorTests, TheDriversCountersGiveCPUGPUAndNeuralEngine) {
    PowerCalculator calculator;
    PowerRaw raw;
    raw.deltas = {energyDelta("CLPC", {{"CPU Energy", 2 * watt}, {"ANE Energy", watt / 2}}),
                  energyDelta("Energy Model", {{"GPU Energy", watt}, {"DRAM", watt}})};
    PowerSample sample = calculator.calculate(raw);
    EXPECT_EQ(sample.cpu, 2.0);
    EXPECT_EQ(sample.gpu, 1.0);  // the driver has none; the Energy Model's stands in
    EXPECT_EQ(sample.neuralEngine, 0.5);
    // Once the driver's delta is the source, only a missing GPU figure is borrowed from the Energy
    // Model. Its DRAM channel, worth 1 W here, is left out.
    EXPECT_EQ(sample.dram, std::nullopt);
    EXPECT_EQ(sample.efficiencyCluster, std::nullopt);
    EXPECT_EQ(sample.performanceClusters, std::nullopt);
    EXPECT_EQ(sample.source, Source::clpc);
    EXPECT_EQ(sample.note, std::string(PowerCalculator::unverifiedNote));
    EXPECT_TRUE(calculator.clpcCPUMoved());

    raw.clpcVerified = true;
    raw.deltas[0] = energyDelta("CLPC", {{"CPU Energy", 2 * watt}, {"GPU Energy", 3 * watt}});
    sample = calculator.calculate(raw);
    // The Energy Model's delta still offers 1 W, but the driver now has a GPU channel of its own
    // and that one takes precedence.
    EXPECT_EQ(sample.gpu, 3.0);
    EXPECT_EQ(sample.note, std::string(PowerCalculator::verifiedNote));
}

TEST(PowerCalculatorTests, TheEnergyModelGivesEveryComponent) {
    struct Case {
        const char* name;
        std::vector<Energy> channels;
        std::optional<double> performance;
    };
    // These channels are appended to the fixed five below. The expected figure is the sum over
    // usable clusters, 3 + 2 = 5 W in the first case, and is absent, not 0, when there is no
    // cluster at all.
    const Case cases[] = {
        {"two numbered clusters", {{"PACC0_CPU", 3 * watt}, {"PACC1_CPU", 2 * watt}}, 5.0},
        {"no performance cluster", {{"EACC_CPU", watt}}, std::nullopt},
        {"a cluster with a bad unit is left out",
         {{"PACC_CPU", watt}, {"PACC2_CPU", watt, "J"}},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Energy> channels = {{"CPU Energy", 4 * watt},
                                        {"GPU Energy", watt},
                                        {"ANE", watt / 4},
                                        {"DRAM0", watt / 2},
                                        {"EACC_CPU", watt / 8}};
        channels.insert(channels.end(), c.channels.begin(), c.channels.end());
        PowerCalculator calculator;
        const PowerSample sample =
            calculator.calculate({{energyDelta("Energy Model", channels)}, std::nullopt, false});
        EXPECT_EQ(sample.cpu, 4.0);
        EXPECT_EQ(sample.gpu, 1.0);
        EXPECT_EQ(sample.neuralEngine, 0.25);
        EXPECT_EQ(sample.dram, 0.5);
        // In the second case a further EACC_CPU of 1 W follows this one, and the first channel of
        // the name still wins.
        EXPECT_EQ(sample.efficiencyCluster, 0.125);
        EXPECT_EQ(sample.performanceClusters, c.performance);
        EXPECT_EQ(sample.source, Source::energyModel);
        EXPECT_EQ(sample.note, std::nullopt);
        EXPECT_FALSE(calculator.clpcCPUMoved());
    }
}

TEST(PowerCalculatorTests, AnEnergyModelWithoutCPUSaysSo) {
    PowerCalculator calculator;
    const PowerSample sample =
        calculator.calculate({{energyDelta("Energy Model", {{"GPU Energy", watt}})}, 8.0, false});
    EXPECT_EQ(sample.gpu, 1.0);
    EXPECT_EQ(sample.cpu, std::nullopt);
    EXPECT_EQ(sample.note, "CPU and Neural Engine power are not available on this system.");
    // The chip total holds the GPU's 1 W alone; the 8 W system figure is not part of it.
    EXPECT_EQ(sample.chip(), 1.0);
}

TEST(PowerCalculatorTests, ACPUCounterStuckAtZeroIsWithdrawnAfterThreeTicks) {
    PowerCalculator calculator;
    // Builds one reading in which the driver and the Energy Model disagree on the GPU, 2 W against
    // 1 W in the zero steps, so the sample shows which of them was used.
    const auto tick = [](std::vector<Energy> clpc) {
        PowerRaw raw;
        raw.deltas = {energyDelta("CLPC", clpc),
                      energyDelta("Energy Model", {{"GPU Energy", watt}})};
        raw.systemWatts = 9;
        return raw;
    };
    const std::vector<Energy> zero = {
        {"CPU Energy", 0}, {"GPU Energy", 2 * watt}, {"ANE Energy", watt}};
    struct Step {
        const char* name;
        PowerRaw raw;
        int streak;
        bool stuck;
        std::optional<double> cpu;
    };
    // The steps run in order through one calculator and each builds on the streak left by the one
    // before. The third zero in a row marks the counter as stuck. A reading without the CPU
    // channel neither raises nor clears the streak, and 0.4 W of movement sets it back to 0.
    const Step steps[] = {
        // A counter that did not move measured nothing: no figure, not 0 W.
        {"first zero", tick(zero), 1, false, std::nullopt},
        {"second zero", tick(zero), 2, false, std::nullopt},
        {"third zero", tick(zero), 3, true, std::nullopt},
        {"no CPU channel keeps the streak", tick({{"GPU Energy", watt}}), 3, true, std::nullopt},
        {"a moving counter resets it", tick({{"CPU Energy", watt * 2 / 5}}), 0, false, 0.4},
        {"zero again", tick(zero), 1, false, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const PowerSample sample = calculator.calculate(step.raw);
        EXPECT_EQ(calculator.cpuZeroStreak(), step.streak);
        EXPECT_EQ(sample.cpu, step.cpu);
        EXPECT_EQ(sample.system, 9.0);
        // The source stays the driver even while its figures are withdrawn; only the note and the
        // values change.
        EXPECT_EQ(sample.source, Source::clpc);
        if (step.stuck) {
            EXPECT_EQ(sample.note, std::string(PowerCalculator::stuckNote));
            EXPECT_EQ(sample.gpu, 1.0);  // the Energy Model's GPU only
            EXPECT_EQ(sample.neuralEngine, std::nullopt);
        } else {
            EXPECT_EQ(sample.note, std::string(PowerCalculator::unverifiedNote));
        }
    }
    // Movement is remembered: the last step read zero again, yet the earlier 0.4 W still counts.
    EXPECT_TRUE(calculator.clpcCPUMoved());
}

TEST(PowerCalculatorTests, ZeroCPUPowerNeverCountsAsMoving) {
    PowerCalculator calculator;
    // The streak keeps counting past the three ticks that mark a stuck counter, and the verified
    // flag passed here does not make a zero count as movement.
    for (int i = 0; i < 4; ++i) {
        (void)calculator.calculate(
            {{energyDelta("CLPC", {{"CPU Energy", 0}})}, std::nullopt, true});
    }
    EXPECT_FALSE(calculator.clpcCPUMoved());
    EXPECT_EQ(calculator.cpuZeroStreak(), 4);
}

TEST(PowerCalculatorTests, SystemPowerMustBePlausible) {
    struct Case {
        const char* name;
        std::optional<double> watts;
        std::optional<double> system;
    };
    // The accepted range includes 0 and excludes 2000. NaN needs its own case because every
    // ordered comparison with it is false, so a check written only as "reject if below or above"
    // would let it through.
    const Case cases[] = {
        {"just below 2000", 1999.99, 1999.99},
        {"zero", 0.0, 0.0},
        {"2000", 2000.0, std::nullopt},
        {"negative", -1.0, std::nullopt},
        {"not a number", std::nan(""), std::nullopt},
        {"infinite", std::numeric_limits<double>::infinity(), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerCalculator calculator;
        EXPECT_EQ(calculator.calculate({{}, c.watts, false}).system, c.system);
    }
}

TEST(PowerCalculatorTests, WithoutCountersOnlyTheSystemFigureRemains) {
    PowerCalculator calculator;
    const PowerSample sample = calculator.calculate({{}, 12.0, false});
    PowerSample expected;
    expected.system = 12.0;
    // Comparing whole samples also pins the source and the note to their defaults when no counters
    // were read.
    EXPECT_EQ(sample, expected);
    EXPECT_EQ(sample.chip(), std::nullopt);
    EXPECT_FALSE(sample.isEmpty());
    EXPECT_TRUE(PowerSample{}.isEmpty());
    // A delta of neither family counts for nothing.
    EXPECT_EQ(
        calculator.calculate({{energyDelta("GPU Stats", {{"CPU Energy", watt}})}, 12.0, false}),
        expected);
}

TEST(PowerCalculatorTests, TheChipSumsWhatIsPresent) {
    PowerSample sample;
    sample.cpu = 1.5;
    sample.dram = 0.5;
    sample.system = 30;
    // 1.5 + 0.5 = 2.0: absent components are skipped, and the 30 W for the whole system is not
    // added.
    EXPECT_EQ(sample.chip(), 2.0);
    for (const auto source : {Source::clpc, Source::energyModel, Source::none}) {
        EXPECT_EQ(parsePowerSampleSource(rawValue(source)), source);
    }
    // Parsing is case-sensitive, so the driver's group name in capitals is not a source value.
    EXPECT_EQ(parsePowerSampleSource("CLPC"), std::nullopt);
}

TEST(PowerCalculatorTests, EachDeltaPositionKeepsItsOwnLayout) {
    PowerCalculator calculator;
    // CPU Energy sits at index 0 here and at index 1 in the driver's delta, so a layout applied to
    // the wrong delta gives a visibly different result.
    const IOReportDelta model = energyDelta("Energy Model", {{"CPU Energy", watt}});
    const IOReportDelta driver =
        energyDelta("CLPC", {{"GPU Energy", watt}, {"CPU Energy", 3 * watt}});
    // The driver's delta second: it still wins, read through its own layout.
    PowerSample sample = calculator.calculate({{model, driver}, std::nullopt, false});
    EXPECT_EQ(sample.source, Source::clpc);
    EXPECT_EQ(sample.cpu, 3.0);
    // The positions swap: each position's layout follows its new channels.
    sample = calculator.calculate({{driver, model}, std::nullopt, false});
    // With the layout left over from the model at this position, index 0 would pick the driver's
    // GPU channel and report 1 W instead of 3.
    EXPECT_EQ(sample.cpu, 3.0);
    sample = calculator.calculate({{model}, std::nullopt, false});
    EXPECT_EQ(sample.source, Source::energyModel);
    EXPECT_EQ(sample.cpu, 1.0);
}

TEST(PowerCalculatorTests, TheRawRecordCodesAsJSON) {
    PowerRaw raw{{energyDelta("Energy Model", {{"GPU Energy", watt}})}, std::nullopt, true};
    nlohmann::json j = raw;
    // An absent reading is left out of the object, not written as null, and decoding accepts the
    // missing key.
    EXPECT_FALSE(j.contains("systemWatts"));
    EXPECT_EQ(j.get<PowerRaw>(), raw);
    raw.systemWatts = 12.5;
    j = raw;
    EXPECT_EQ(j.at("systemWatts"), 12.5);
    EXPECT_EQ(j.get<PowerRaw>(), raw);
    // Unlike systemWatts, this key is required: without it decoding throws instead of assuming
    // false.
    j.erase("clpcVerified");
    EXPECT_THROW((void)j.get<PowerRaw>(), DecodingError);
}

}  // namespace
}  // namespace quillmere
