/*
 * Checks how SensorsModuleModel joins a sensors feed and a thermal feed into one menu bar item, a
 * spoken label and rows of label and value. The static rules for the headline temperature and the
 * thermal alert are tested first, on plain values. The fixture then builds both feed models, hands
 * them to the module model and pushes readings in through receive, after which the results can be
 * checked at once. The remaining tests cover what is left when one feed becomes unavailable, how
 * often observers are told, and how one lease governs both feeds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/SensorsModuleModel.h"
#include "App/Models/ThermalAlert.h"
#include "Core/MetricError.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using G = TemperatureGroup;
using SensorsReading = MetricReading<SensorsSample>;
using ThermalReading = MetricReading<ThermalStatus>;

// Rows carry plain strings, so the placeholder is needed as a string here, while item values are
// compared with DisplayValue::placeholder().
const std::string dash = std::string(DisplayValue::placeholderText);

// Sources that never read the machine: leases in these tests sample nothing
// real, readings come in through the feeds.
struct SilentSensorsSource final : SensorsSource {
    const SensorsRaw& read() override { throw MetricError::unavailable("No sensors in tests."); }
};
struct SilentThermalSource final : ThermalSource {
    Reading read() override { throw MetricError::unavailable("No thermal state in tests."); }
};

// The second figure lies 5 below the maximum, so a headline that used the wrong one would show:
// summary(G::gpu, 55.0) holds 50 and 55.
TemperatureSummary summary(G group, double maximum) {
    return TemperatureSummary{group, maximum - 5, maximum, 2};
}

// Sets the position and the speed and leaves the rest as constructed.
FanReading fan(std::int64_t index, double rpm) {
    FanReading f;
    f.index = index;
    f.rpm = rpm;
    return f;
}

// Fans default to none, which is a real state of its own: a sample without fans removes the fan
// row instead of showing a placeholder in it.
SensorsSample sample(std::vector<TemperatureSummary> temperatures,
                     std::vector<FanReading> fans = {}) {
    SensorsSample s;
    s.temperatures = std::move(temperatures);
    s.fans = std::move(fans);
    return s;
}

// Level, pressure and throttling are set independently, so the cases can combine values that
// disagree, such as a critical level with nominal pressure.
ThermalStatus thermal(ThermalLevel level, std::optional<ThermalPressure> pressure = std::nullopt,
                      bool throttling = false) {
    ThermalStatus t;
    t.level = level;
    t.pressure = pressure;
    t.isThrottling = throttling;
    return t;
}

// Passed to observe as a shared object that the callbacks receive by reference. The unnamed
// namespace keeps it apart from the struct of the same name in the process tests.
struct Counts {
    int notices = 0;
    int stateNotices = 0;
};

struct SensorsModuleModelTests : ::testing::Test {
    testing::SchedulerHarness harness;
    // The last argument is a factory for the provider, so the feed can be built without touching a
    // sensor. The two feeds stay reachable as members because the tests feed them directly.
    std::shared_ptr<SensorsModuleModel::SensorsFeedModel> sensors =
        SensorsModuleModel::SensorsFeedModel::create(harness.scheduler, harness.executor, {}, [] {
            return SensorsProvider(std::make_unique<SilentSensorsSource>(), nullptr, false);
        });
    std::shared_ptr<SensorsModuleModel::ThermalFeedModel> thermals =
        SensorsModuleModel::ThermalFeedModel::create(harness.scheduler, harness.executor, {}, [] {
            return ThermalProvider(std::make_unique<SilentThermalSource>(), [] { return 0ull; });
        });
    // Must come after both feed models, since members are initialised in declaration order and
    // this one is made from them.
    std::shared_ptr<SensorsModuleModel> model = SensorsModuleModel::create(sensors, thermals);
    // Shared by both overloads of receive, so stamps rise across the two feeds as well as within
    // each.
    std::uint64_t clock = 0;

    // The argument's type selects the feed: a SensorsSample goes to the sensors, a ThermalStatus
    // to the thermal state.
    void receive(SensorsSample s) {
        sensors->feed().receive(SensorsReading::value(std::move(s), ++clock));
    }
    void receive(ThermalStatus t) { thermals->feed().receive(ThermalReading::value(t, ++clock)); }
};

// Hotter groups outside the headline set do not win while a headline group is present: storage at
// 70 loses to the performance cores at 62.5, and the battery at 80 loses to the SoC die at 58. If
// no headline group has a reading, the maximum over all groups decides. On a tie the order within
// the sample counts, so sorting the list differently would change the result.
TEST(SensorsHeadlineTests, TheHottestHeadlineGroupElseTheHottestOfAll) {
    struct Case {
        const char* label;
        std::optional<SensorsSample> sample;
        std::optional<TemperatureSummary> headline;
    };
    const Case cases[] = {
        {"storage is no headline group",
         sample(
             {summary(G::cpuPerformance, 62.5), summary(G::gpu, 55.0), summary(G::storage, 70.0)}),
         summary(G::cpuPerformance, 62.5)},
        {"only other groups: the hottest of them",
         sample({summary(G::memory, 48.0), summary(G::storage, 51.0)}), summary(G::storage, 51.0)},
        {"equal maxima: the first wins",
         sample({summary(G::cpuEfficiency, 60.0), summary(G::cpuPerformance, 60.0)}),
         summary(G::cpuEfficiency, 60.0)},
        {"the SoC die counts", sample({summary(G::soc, 58.0), summary(G::battery, 80.0)}),
         summary(G::soc, 58.0)},
        {"no temperatures", sample({}), std::nullopt},
        {"no sample", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SensorsModuleModel::headline(c.sample), c.headline);
    }
    // hottest() looks only at the groups it is given and has no fallback: a lone GPU at 90 gives
    // nothing for the CPU groups.
    EXPECT_EQ(
        SensorsModuleModel::hottest(SensorsModuleModel::cpuGroups, sample({summary(G::gpu, 90.0)})),
        std::nullopt);
}

// Throttling is checked before anything else and is the one case here with the high status. For
// the rest, a known pressure takes the place of the level in the text, which is why a critical
// level with nominal pressure reads "Thermal Pressure Nominal". A fair level raises an alert only
// through its pressure.
TEST(ThermalAlertTests, ThrottlingThenLimitedThenNothing) {
    struct Case {
        const char* label;
        std::optional<ThermalStatus> thermal;
        std::optional<ThermalAlert> alert;
    };
    const Case cases[] = {
        {"no thermal state", std::nullopt, std::nullopt},
        {"nominal", thermal(ThermalLevel::nominal, ThermalPressure::nominal), std::nullopt},
        {"fair without pressure", thermal(ThermalLevel::fair), std::nullopt},
        {"fair with moderate pressure", thermal(ThermalLevel::fair, ThermalPressure::moderate),
         ThermalAlert{StatusLevel::elevated, "Thermal Pressure Moderate"}},
        {"serious without pressure", thermal(ThermalLevel::serious),
         ThermalAlert{StatusLevel::elevated, "Thermal Pressure Serious"}},
        {"critical, pressure read as nominal",
         thermal(ThermalLevel::critical, ThermalPressure::nominal),
         ThermalAlert{StatusLevel::elevated, "Thermal Pressure Nominal"}},
        {"throttling wins", thermal(ThermalLevel::serious, ThermalPressure::heavy, true),
         ThermalAlert{StatusLevel::high, "Throttling"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ThermalAlert::of(c.thermal), c.alert);
    }
}

TEST_F(SensorsModuleModelTests, BeforeAnyReadingTheItemWaitsWithPlaceholders) {
    // Neither the feeds nor the model may start sampling just by being built.
    EXPECT_TRUE(harness.activeMetrics().empty());
    EXPECT_EQ(model->module(), MenuBarModule::sensors);
    const ItemContent twoLine = model->itemContent(ItemStyle::twoLine);
    EXPECT_EQ(twoLine.symbol, "thermometer.medium");
    EXPECT_EQ(twoLine.value, DisplayValue::placeholder());
    // Before the first reading it is not known whether there are fans, so the second line holds a
    // placeholder. Once a sample without fans or an unavailable reading has arrived, the line is
    // absent instead.
    EXPECT_EQ(twoLine.secondary, DisplayValue::placeholder());
    EXPECT_EQ(model->itemContent(ItemStyle::glyphValue).secondary, std::nullopt);
    EXPECT_EQ(model->accessibilityLabel(), "Sensors unavailable");
    EXPECT_EQ(model->statPairs(),
              (std::vector<StatPair>{
                  {"CPU", dash}, {"GPU", dash}, {"Fan", dash}, {"Thermal State", dash}}));
}

// Without a chip profile the soc group is the kernel's CPU package sensor.
SensorsSample kernelNamed(SensorsSample sample) {
    // The argument is a copy, so the caller's sample keeps its flag. The same soc reading of 47 is
    // called "CPU Package" with the flag off and "SoC Die" otherwise.
    sample.hasChipProfile = false;
    return sample;
}

// The figures are rounded for display: 62.5 becomes 63°C and 1234 rpm becomes 1230. With two fans
// the faster one is shown and the label changes to "Fastest Fan". The CPU row takes the hottest
// CPU group, 81 over 70. If soc is the only temperature, a single row for it replaces the CPU and
// GPU rows; in the other cases both rows stay and a missing one shows the dash.
TEST_F(SensorsModuleModelTests, ItemLabelAndPairsFollowTemperaturesFansAndThermalState) {
    struct Case {
        const char* label;
        SensorsSample sample;
        ThermalStatus thermal;
        DisplayValue value;
        // Empty means that the item has no second line at all, which differs from a placeholder on
        // that line.
        std::optional<DisplayValue> secondLine;
        StatusLevel status;
        // The spoken text leaves out parts that have no value and ends with the alert if there is
        // one. A thermal state without an alert, such as fair without pressure, is not spoken,
        // though its row is still shown.
        std::string spoken;
        std::vector<StatPair> pairs;
    };
    const Case cases[] = {
        {"one fan",
         sample({summary(G::cpuPerformance, 62.5), summary(G::gpu, 55.0)}, {fan(0, 1234)}),
         thermal(ThermalLevel::nominal),
         DisplayValue::fromCelsius(62.5),
         DisplayValue::fromRPM(1230),
         StatusLevel::normal,
         "Sensors, CPU Performance Cores 63 degrees Celsius, fan 1230 rpm",
         {{"CPU", "63°C"}, {"GPU", "55°C"}, {"Fan", "1230 rpm"}, {"Thermal State", "Nominal"}}},
        {"two fans, throttling",
         sample({summary(G::cpuEfficiency, 70.0), summary(G::cpuPerformance, 81.0)},
                {fan(0, 2000), fan(1, 2400)}),
         thermal(ThermalLevel::serious, ThermalPressure::heavy, true),
         DisplayValue::fromCelsius(81.0),
         DisplayValue::fromRPM(2400),
         StatusLevel::high,
         "Sensors, CPU Performance Cores 81 degrees Celsius, fastest fan 2400 rpm, Throttling",
         {{"CPU", "81°C"},
          {"GPU", dash},
          {"Fastest Fan", "2400 rpm"},
          {"Thermal State", "Serious"}}},
        {"only the SoC die, no fans, under pressure",
         sample({summary(G::soc, 47.0)}),
         thermal(ThermalLevel::fair, ThermalPressure::moderate),
         DisplayValue::fromCelsius(47.0),
         std::nullopt,
         StatusLevel::elevated,
         "Sensors, SoC Die 47 degrees Celsius, Thermal Pressure Moderate",
         {{"SoC Die", "47°C"}, {"Thermal State", "Fair"}}},
        {"only the CPU package of an x86 machine",
         kernelNamed(sample({summary(G::soc, 47.0)})),
         thermal(ThermalLevel::fair),
         DisplayValue::fromCelsius(47.0),
         std::nullopt,
         StatusLevel::normal,
         "Sensors, CPU Package 47 degrees Celsius",
         {{"CPU Package", "47°C"}, {"Thermal State", "Fair"}}},
        {"a GPU only",
         sample({summary(G::gpu, 50.0)}),
         thermal(ThermalLevel::fair),
         DisplayValue::fromCelsius(50.0),
         std::nullopt,
         StatusLevel::normal,
         "Sensors, GPU 50 degrees Celsius",
         {{"CPU", dash}, {"GPU", "50°C"}, {"Thermal State", "Fair"}}},
        {"no temperatures at all",
         sample({}, {fan(0, 900)}),
         thermal(ThermalLevel::nominal),
         DisplayValue::placeholder(),
         DisplayValue::fromRPM(900),
         StatusLevel::normal,
         "Sensors, fan 900 rpm",
         {{"CPU", dash}, {"GPU", dash}, {"Fan", "900 rpm"}, {"Thermal State", "Nominal"}}},
    };
    // One model runs through all the cases, so each pair of readings must fully replace the one
    // before. After the first receive the model briefly pairs the new sample with the previous
    // thermal state, and so the checks wait for both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        receive(c.sample);
        receive(c.thermal);
        const ItemContent twoLine = model->itemContent(ItemStyle::twoLine);
        EXPECT_EQ(twoLine.value, c.value);
        EXPECT_EQ(twoLine.secondary, c.secondLine);
        EXPECT_EQ(twoLine.status, c.status);
        EXPECT_EQ(twoLine.fraction, std::nullopt);
        EXPECT_EQ(model->status(), c.status);
        // The glyph style has room for one value, so it drops the fan speed even when the two-line
        // style shows it.
        const ItemContent glyph = model->itemContent(ItemStyle::glyphValue);
        EXPECT_EQ(glyph.value, c.value);
        EXPECT_EQ(glyph.secondary, std::nullopt);
        EXPECT_EQ(model->accessibilityLabel(), c.spoken);
        EXPECT_EQ(model->statPairs(), c.pairs);
    }
}

// The first reading gives the model something to lose: afterwards neither its 60 degrees nor its
// 1000 rpm may linger in the item.
TEST_F(SensorsModuleModelTests, UnavailableSensorsDropTheSecondLineAndKeepTheReason) {
    receive(sample({summary(G::cpuPerformance, 60.0)}, {fan(0, 1000)}));
    sensors->feed().receive(SensorsReading::unavailable(
        MetricError::unavailable("No temperature or fan sensors were found on this computer")));
    EXPECT_EQ(model->state().sample, std::nullopt);
    EXPECT_EQ(model->unavailableReason(),
              "No temperature or fan sensors were found on this computer");
    const ItemContent twoLine = model->itemContent(ItemStyle::twoLine);
    EXPECT_EQ(twoLine.value, DisplayValue::placeholder());
    // No second line here, unlike before the first reading, because the feed has now answered.
    EXPECT_EQ(twoLine.secondary, std::nullopt);
    EXPECT_EQ(model->accessibilityLabel(), "Sensors unavailable");
}

// The two feeds fail independently. Losing the thermal state takes the alert away, so the status
// drops from high to normal, but the temperature stays.
TEST_F(SensorsModuleModelTests, UnavailableThermalStateOnlyDropsTheThermalFigures) {
    receive(sample({summary(G::cpuPerformance, 60.0)}));
    receive(thermal(ThermalLevel::serious, std::nullopt, true));
    ASSERT_EQ(model->status(), StatusLevel::high);
    thermals->feed().receive(ThermalReading::unavailable(MetricError::unavailable("No thermal.")));
    EXPECT_EQ(model->status(), StatusLevel::normal);
    // The module's reason speaks for the sensors feed, so a missing thermal state does not mark
    // the whole module as unavailable.
    EXPECT_EQ(model->unavailableReason(), std::nullopt);
    // The thermal row is the last one and stays in place with a dash, so the list does not change
    // its length.
    EXPECT_EQ(model->statPairs().back(), (StatPair{"Thermal State", dash}));
    EXPECT_EQ(model->accessibilityLabel(), "Sensors, CPU Performance Cores 60 degrees Celsius");
}

// Nothing merges the two readings of a tick: each feed's arrival refreshes the model by itself.
// The state is announced even when it is equal to the old one, so the third reading brings its
// count to 3.
TEST_F(SensorsModuleModelTests, EachFeedsReadingRefreshesOnceSoOneTickGivesTwo) {
    auto counts = std::make_shared<Counts>();
    auto token = model->observe(counts, [](Counts& c) { ++c.notices; });
    auto stateToken = model->observe(SensorsModuleModel::Property::state, counts,
                                     [](Counts& c) { ++c.stateNotices; });
    receive(sample({summary(G::gpu, 40.0)}));
    receive(thermal(ThermalLevel::nominal));
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(counts->notices, 2);
    // The same readings again (a later tick): the state is announced anyway.
    receive(sample({summary(G::gpu, 40.0)}));
    EXPECT_EQ(counts->stateNotices, 3);
    token.cancel();
    stateToken.cancel();
}

// One lease stands for a lease on each feed, and releasing it must end both.
TEST_F(SensorsModuleModelTests, ALeaseHoldsBothFeedsAtOneIntervalUntilReleased) {
    auto lease = model->lease(5s);
    auto active = harness.activeMetrics();
    // The size is asserted first, because the loop below would pass on an empty list. The order of
    // the two metrics is left open.
    ASSERT_EQ(active.size(), 2u);
    for (const auto& metric : active) {
        EXPECT_TRUE(metric.id == MetricID::sensors || metric.id == MetricID::thermal);
        EXPECT_EQ(metric.interval, Duration(5s));
    }
    // After this neither metric may stay active, or the hidden module would go on sampling.
    lease->release();
    EXPECT_TRUE(harness.activeMetrics().empty());
}

// The fixture still owns the sensors feed, so it outlives the model here. A revision of 1 shows
// that the feed took the reading although its listener was gone.
TEST_F(SensorsModuleModelTests, ReadingsAfterTheModelIsGoneReachNothing) {
    model.reset();
    receive(sample({summary(G::gpu, 40.0)}));  // reaches nothing, crashes nothing
    EXPECT_EQ(sensors->revision(), 1);
}

}  // namespace
}  // namespace quillmere
