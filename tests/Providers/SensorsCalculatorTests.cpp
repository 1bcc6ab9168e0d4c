/*
 * Checks the path from raw sensor values to a sample: SMC keys and HID service names are sorted
 * into temperature groups, implausible readings are dropped, and fans are built from numbered
 * keys. It also covers the JSON forms of the records and the provider's error when nothing usable
 * is left. Most cases call the calculator's static functions with literal maps, and only the
 * provider tests go through a source, the fixed one defined here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/CodingError.h"
#include "Providers/SensorsCalculator.h"
#include "Providers/SensorsProvider.h"

namespace quillmere {
namespace {

using nlohmann::json;
using Group = TemperatureGroup;

static_assert(MetricProvider<SensorsProvider>);

// A profile with two performance-core keys, one GPU key and one SoC key.
ChipProfile smallProfile() {
    ChipProfile profile;
    profile.generation = 9;
    profile.temperatureKeys[Group::cpuPerformance] = {SMCKey("Tp01"), SMCKey("Tp05")};
    profile.temperatureKeys[Group::gpu] = {SMCKey("Tg05")};
    profile.temperatureKeys[Group::soc] = {SMCKey("Ts0P")};
    return profile;
}

TEST(SensorsCalculatorTests, OnlyPlausibleReadingsCount) {
    struct Case {
        const char* name;
        double first, second;
        std::optional<TemperatureSummary> summary;
    };
    // A summary holds the group, the mean, the peak and the number of readings that counted. The
    // accepted range runs from 5 to 130 with both ends included: (5 + 130) / 2 is 67.5, with a
    // peak of 130. A rejected reading leaves both the mean and the count untouched, and when both
    // are rejected there is no summary at all, not one with a count of zero.
    const Case cases[] = {
        {"both bounds count", 5, 130, TemperatureSummary{Group::cpuPerformance, 67.5, 130, 2}},
        {"just outside is ignored", 4.9, 130.5, std::nullopt},
        {"a probe reading 300 °C", 300, 60, TemperatureSummary{Group::cpuPerformance, 60, 60, 1}},
        {"an unplugged probe", -128, 40, TemperatureSummary{Group::cpuPerformance, 40, 40, 1}},
        {"not a number", std::nan(""), 50, TemperatureSummary{Group::cpuPerformance, 50, 50, 1}},
    };
    const ChipProfile profile = smallProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SensorsSample s =
            SensorsCalculator::sample({{"Tp01", c.first}, {"Tp05", c.second}}, {}, &profile, true);
        EXPECT_EQ(s.summary(Group::cpuPerformance), c.summary);
        EXPECT_TRUE(s.isVerifiedChip);
    }
}

TEST(SensorsCalculatorTests, GroupsComeFromTheProfileAndTheServiceNames) {
    const ChipProfile profile = smallProfile();
    const SensorsCalculator::SMCValues smc = {
        {"Tp01", 50}, {"Tg05", 60}, {"Ts0P", 40}, {"TW0P", 99}};  // TW0P is in no group
    // The start of the name decides the group: "PMU tdie" goes to soc, "NAND" to storage and "gas
    // gauge battery" to battery. "other/thing" matches none of these, so its 70 must not show up
    // anywhere, not even as the hottest value.
    const SensorsCalculator::HIDValues hid = {
        {"PMU tdie coretemp/Package id 0", {44, 48}},
        {"PMU tdie coretemp/Package id 1", {60}},
        {"NAND nvme/Composite", {38}},
        {"gas gauge battery BAT0/temp", {31}},
        {"other/thing", {70}},
    };
    const SensorsSample s = SensorsCalculator::sample(smc, hid, &profile, false);
    // The soc mean weighs each value equally, not each service: (40 + 44 + 48 + 60) / 4 is 48. The
    // list follows group order, and a group without readings has no entry.
    const std::vector<TemperatureSummary> expected = {
        {Group::cpuPerformance, 50, 50, 1},
        {Group::gpu, 60, 60, 1},
        {Group::soc, 48, 60, 4},  // the SMC key and every PMU tdie value together
        {Group::storage, 38, 38, 1},
        {Group::battery, 31, 31, 1},
    };
    EXPECT_EQ(s.temperatures, expected);
    // gpu and soc both peak at 60: gpu comes first in group order.
    EXPECT_EQ(s.hottest()->group, Group::gpu);
    EXPECT_FALSE(s.summary(Group::memory));

    // Without a profile only the named services count, and there are no fans.
    const SensorsSample hidOnly = SensorsCalculator::sample(smc, hid, nullptr, false);
    // With no profile the SMC temperatures drop out, including the 40 that counted for soc above,
    // so the mean becomes (44 + 48 + 60) / 3.
    ASSERT_EQ(hidOnly.temperatures.size(), 3u);
    EXPECT_EQ(hidOnly.temperatures[0], (TemperatureSummary{Group::soc, 152.0 / 3, 60, 3}));
    EXPECT_TRUE(hidOnly.fans.empty());
    EXPECT_FALSE(SensorsSample{}.hottest());
}

TEST(SensorsCalculatorTests, FansFollowTheCountAndKeepTheirIndex) {
    using Fans = std::vector<FanReading>;
    struct Case {
        const char* name;
        SensorsCalculator::SMCValues smc;
        Fans fans;
    };
    // FNum limits which indexes are looked up, and each reading keeps the index from its key, so a
    // gap does not renumber the fans after it. A count below 1, of 11 or that is not a number
    // gives no fans at all; it is not clamped. 10.7 is still accepted and reaches index 9. A speed
    // counts from 0 up to, but not including, 20000, so a stopped fan is a real reading.
    const Case cases[] = {
        {"second fan missing", {{"FNum", 2}, {"F0Ac", 1200}}, Fans{{0, 1200, {}, {}}}},
        {"first fan missing keeps the second's index",
         {{"FNum", 2}, {"F1Ac", 1500}},
         Fans{{1, 1500, {}, {}}}},
        {"no count", {{"F0Ac", 1200}}, Fans{}},
        {"count 0.5", {{"FNum", 0.5}, {"F0Ac", 1200}}, Fans{}},
        {"count 11", {{"FNum", 11}, {"F0Ac", 1200}}, Fans{}},
        {"count not a number", {{"FNum", std::nan("")}, {"F0Ac", 1200}}, Fans{}},
        {"count 10.7 reaches fan 9", {{"FNum", 10.7}, {"F9Ac", 900}}, Fans{{9, 900, {}, {}}}},
        {"count 1 stops before fan 1", {{"FNum", 1}, {"F1Ac", 900}}, Fans{}},
        {"a stopped fan is reported", {{"FNum", 1}, {"F0Ac", 0}}, Fans{{0, 0, {}, {}}}},
        {"20000 rpm and more is not believed",
         {{"FNum", 3}, {"F0Ac", 20000}, {"F1Ac", 90000}, {"F2Ac", 19999.5}},
         Fans{{2, 19999.5, {}, {}}}},
        {"a negative speed is not believed", {{"FNum", 1}, {"F0Ac", -1}}, Fans{}},
        {"limits come along",
         {{"FNum", 1}, {"F0Ac", 3000}, {"F0Mn", 1000}, {"F0Mx", 5000}},
         Fans{{0, 3000, 1000, 5000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SensorsCalculator::fans(c.smc), c.fans);
    }
}

TEST(SensorsCalculatorTests, FanFractionBetweenItsLimits) {
    struct Case {
        double rpm;
        std::optional<double> minimum, maximum, fraction;
    };
    // The fraction is the speed's place between the limits: (3000 - 1000) / (5000 - 1000) is 0.5.
    // Speeds outside the limits are clamped to 0 or 1, and a speed that is not a number gives 0.
    // If a limit is missing, or the maximum is not above the minimum, there is no fraction.
    const Case cases[] = {
        {3000, 1000, 5000, 0.5}, {6000, 1000, 5000, 1.0},         {0, 1000, 5000, 0.0},
        {3000, 5000, 5000, {}},  {3000, 6000, 5000, {}},          {3000, {}, 5000, {}},
        {3000, 1000, {}, {}},    {std::nan(""), 1000, 5000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rpm << " rpm");
        EXPECT_EQ((FanReading{0, c.rpm, c.minimum, c.maximum}.fraction()), c.fraction);
    }
}

TEST(SensorsRecordTests, JSONForms) {
    SensorsRaw raw;
    raw.smc = {{"FNum", 1}, {"Tp01", 45.5}};
    raw.hid = {{"NAND nvme/Composite", {38.5, 39}}};
    const json j = raw;
    EXPECT_EQ(j, json::parse(R"({"smc":{"FNum":1,"Tp01":45.5},
        "hid":{"NAND nvme/Composite":[38.5,39]}})"));
    EXPECT_EQ(j.get<SensorsRaw>(), raw);
    // Both maps are required, even when empty, and each SMC value must be a number; either mistake
    // surfaces as DecodingError and not as the JSON library's own exception.
    EXPECT_THROW(json::parse(R"({"smc":{}})").get<SensorsRaw>(), DecodingError);
    EXPECT_THROW(json::parse(R"({"smc":{"T":"hot"},"hid":{}})").get<SensorsRaw>(), DecodingError);

    const FanReading fan{1, 1200, std::nullopt, 6000};
    // A missing limit is left out of the object, not written as null, and reading the object back
    // must restore it as nullopt.
    EXPECT_EQ(json(fan), json::parse(R"({"index":1,"rpm":1200,"maximumRPM":6000})"));
    EXPECT_EQ(json(fan).get<FanReading>(), fan);
}

// A source that hands out a fixed record, or fails.
class FixedSensors : public SensorsSource {
public:
    explicit FixedSensors(SensorsRaw raw) : raw_(std::move(raw)) {}
    // The reference points into this object's own copy, so later edits to the test's record do not
    // reach a source that already exists.
    const SensorsRaw& read() override { return raw_; }

private:
    SensorsRaw raw_;
};

TEST(SensorsProviderTests, NothingBelievableIsNoSensorsFound) {
    const ChipProfile profile = smallProfile();
    SensorsRaw raw;
    // Each value fails its own check: 300 is above 130, 90000 rpm is above the fan limit, and -40
    // is below 5. The fan count itself is valid, which shows that a count alone does not make a
    // sample.
    raw.smc = {{"Tp01", 300}, {"FNum", 1}, {"F0Ac", 90000}};
    raw.hid = {{"NAND nvme/Composite", {-40}}};
    SensorsProvider provider(std::make_unique<FixedSensors>(raw), &profile, false);
    try {
        provider.sample();
        ADD_FAILURE() << "a sample of nothing";
    } catch (const MetricError& error) {
        EXPECT_EQ(error, MetricError::unavailable(
                             "No temperature or fan sensors were found on this computer"));
    }

    raw.smc["F0Ac"] = 2000;  // one fan is enough
    // The first provider's source still holds the old record, so the changed fan speed needs a new
    // source and provider.
    SensorsProvider withFan(std::make_unique<FixedSensors>(raw), &profile, false);
    const SensorsSample s = withFan.sample();
    EXPECT_TRUE(s.temperatures.empty());
    EXPECT_EQ(s.fans, (std::vector<FanReading>{{0, 2000, {}, {}}}));
}

}  // namespace
}  // namespace quillmere
