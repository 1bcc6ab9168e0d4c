/*
 * Checks the path of battery data from property dictionaries to the status that is shown.
 * BatteryRaw gathers the fields from a description, a registry and an adapter dictionary, and
 * BatteryCalculator::status turns them into state, charge, times, watts, health and temperature,
 * or throws a MetricError. The calculator tests start from `halfCharged` and change a few fields,
 * while the BatteryRaw tests build the dictionaries themselves. A last test covers
 * BatteryDetailsSchedule, which decides from the time and the power state whether the details are
 * due for another read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "Core/MetricError.h"
#include "Platform/CodingError.h"
#include "Providers/BatteryCalculator.h"
#include "Providers/BatteryDetailsSchedule.h"
#include "Providers/BatteryRaw.h"

namespace quillmere {
namespace {

using nlohmann::json;

// A present battery at half charge on battery power, nothing else known.
BatteryRaw halfCharged() {
    BatteryRaw r;
    r.isPresent = true;
    r.currentCapacity = 50;
    r.maxCapacity = 100;
    r.onACPower = false;
    return r;
}

// The power source is looked at first: unless onACPower is true the state is discharging and
// timeToEmpty counts. On AC, isCharging gives charging with timeToFull; otherwise isCharged or a
// nearly full share gives charged, and the rest is held. In the time that applies, -1 means still
// estimating, while 0 or an unset value means no time and no estimate.
TEST(BatteryCalculatorTests, StateAndTimeRemaining) {
    struct Case {
        const char* name;
        // Edits a fresh `halfCharged`, so a case names just what differs from 50 of 100 on battery
        // power.
        std::function<void(BatteryRaw&)> change;
        BatteryState state;
        std::optional<std::int64_t> minutes;
        bool estimating;
    };
    const Case cases[] = {
        {"on battery, still estimating", [](BatteryRaw& r) { r.timeToEmpty = -1; },
         BatteryState::discharging, std::nullopt, true},
        {"on battery, no time yet", [](BatteryRaw& r) { r.timeToEmpty = 0; },
         BatteryState::discharging, std::nullopt, false},
        {"on battery with a time to empty", [](BatteryRaw& r) { r.timeToEmpty = 95; },
         BatteryState::discharging, 95, false},
        // The time to full means nothing while running on the battery.
        {"on battery ignores the time to full", [](BatteryRaw& r) { r.timeToFull = 30; },
         BatteryState::discharging, std::nullopt, false},
        {"unknown power source counts as battery",
         [](BatteryRaw& r) {
             r.onACPower.reset();
             // Set to show that the charging flag cannot turn an unknown source into a charging
             // state.
             r.isCharging = true;
             r.timeToEmpty = 12;
         },
         BatteryState::discharging, 12, false},
        {"charging",
         [](BatteryRaw& r) {
             r.onACPower = true;
             r.isCharging = true;
             r.timeToFull = 45;
             // A decoy: while charging, the 45 minutes to full must be reported and not these 300.
             r.timeToEmpty = 300;
         },
         BatteryState::charging, 45, false},
        {"charging, estimating",
         [](BatteryRaw& r) {
             r.onACPower = true;
             r.isCharging = true;
             r.timeToFull = -1;
         },
         BatteryState::charging, std::nullopt, true},
        {"on AC at 0.995 is charged",
         [](BatteryRaw& r) {
             r.onACPower = true;
             // isCharged stays unset here, so the share 995 / 1000 has to give the charged state
             // by itself.
             r.currentCapacity = 995;
             r.maxCapacity = 1000;
         },
         BatteryState::charged, std::nullopt, false},
        {"on AC at 0.99 is held, not charging",
         [](BatteryRaw& r) {
             r.onACPower = true;
             // The maximum is still 100 from `halfCharged`, so the share is 0.99, below the level
             // that counts as full without the flag.
             r.currentCapacity = 99;
             r.isCharged = false;
         },
         BatteryState::acNotCharging, std::nullopt, false},
        {"on AC at 0.99 said charged",
         [](BatteryRaw& r) {
             r.onACPower = true;
             r.currentCapacity = 99;
             r.isCharged = true;
             r.timeToEmpty = -1;  // no time or estimate on AC
         },
         BatteryState::charged, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatteryRaw raw = halfCharged();
        c.change(raw);
        const BatteryStatus s = BatteryCalculator::status(raw);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.minutesRemaining, c.minutes);
        EXPECT_EQ(s.isEstimating, c.estimating);
    }
}

// The charge is current / max held within 0 to 1 at both ends: 4100 / 4000 = 1.025 becomes 1, and
// -20 / 100 = -0.2 becomes 0. A negative reading is therefore a value and not an error, unlike a
// negative maximum.
TEST(BatteryCalculatorTests, ChargeIsAShareClampedToOne) {
    struct Case {
        std::int64_t current, max;
        float charge;
    };
    const Case cases[] = {
        {50, 100, 0.5f},
        {4100, 4000, 1.0f},  // a gauge that reads above its own full
        {-20, 100, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.max));
        BatteryRaw raw = halfCharged();
        raw.currentCapacity = c.current;
        raw.maxCapacity = c.max;
        EXPECT_FLOAT_EQ(BatteryCalculator::status(raw).charge, c.charge);
    }
}

// The maximum is the divisor of the charge, so a missing, zero or negative one must end in an
// error before any division. Absence of the battery has a reason text of its own, even when the
// capacities are filled in as they are here.
TEST(BatteryCalculatorTests, FailsWithoutABatteryOrUsableCapacities) {
    struct Case {
        const char* name;
        std::function<void(BatteryRaw&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"not present", [](BatteryRaw& r) { r.isPresent = false; }, "No battery"},
        {"no current capacity", [](BatteryRaw& r) { r.currentCapacity.reset(); },
         "Battery charge unavailable"},
        {"no max capacity", [](BatteryRaw& r) { r.maxCapacity.reset(); },
         "Battery charge unavailable"},
        {"max capacity 0", [](BatteryRaw& r) { r.maxCapacity = 0; }, "Battery charge unavailable"},
        {"negative max capacity", [](BatteryRaw& r) { r.maxCapacity = -100; },
         "Battery charge unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatteryRaw raw = halfCharged();
        c.change(raw);
        try {
            BatteryCalculator::status(raw);
            // Reached when status returns normally; without it a missing error would let the case
            // pass.
            ADD_FAILURE() << "no error";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable(c.reason));
        }
    }
}

// One raw value is changed in three stages, and fields not mentioned in a stage keep what the
// stage before gave them.
TEST(BatteryCalculatorTests, PowerHealthAdapterAndTemperature) {
    BatteryRaw raw = halfCharged();
    raw.voltage = 12000;
    raw.amperage = -1500;
    raw.fullChargeCapacity = 4500;
    raw.designCapacity = 5000;
    raw.cycleCount = 321;
    raw.adapterWatts = 96;
    raw.gasGaugeCelsius = 130;
    BatteryStatus s = BatteryCalculator::status(raw);
    // Millivolts times milliamperes are microwatts: 12000 * -1500 / 1e6 = -18. The sign of the
    // current is kept, so drawing from the battery is negative.
    EXPECT_FLOAT_EQ(*s.batteryWatts, -18.0f);
    // Health is full charge capacity over design capacity, 4500 / 5000.
    EXPECT_FLOAT_EQ(*s.health, 0.9f);
    EXPECT_EQ(s.cycleCount, 321);
    EXPECT_EQ(s.adapterWatts, std::nullopt);  // an adapter rating means nothing on battery
    // 130 is still accepted and 131 in the next stage is not, so the upper limit includes 130.
    EXPECT_EQ(s.temperatureCelsius, 130.0);

    raw.onACPower = true;
    raw.isCharging = true;
    raw.fullChargeCapacity = 5200;  // a new battery may hold more than designed
    raw.gasGaugeCelsius = 131;
    s = BatteryCalculator::status(raw);
    EXPECT_EQ(s.adapterWatts, 96);
    // 5200 / 5000 = 1.04; unlike the charge, health is not clamped to 1.
    EXPECT_GT(*s.health, 1.0f);
    EXPECT_EQ(s.temperatureCelsius, std::nullopt);

    // The battery is still on AC, so it is the 0 itself that removes the adapter watts. The other
    // changes each take away one thing a result needs: a temperature in range, a divisor above 0,
    // and one factor of the power.
    raw.adapterWatts = 0;
    raw.gasGaugeCelsius = 4.9;
    raw.designCapacity = 0;
    raw.voltage.reset();
    s = BatteryCalculator::status(raw);
    EXPECT_EQ(s.adapterWatts, std::nullopt);
    EXPECT_EQ(s.temperatureCelsius, std::nullopt);
    EXPECT_EQ(s.health, std::nullopt);
    EXPECT_EQ(s.batteryWatts, std::nullopt);
}

TEST(BatteryCalculatorTests, WattsOfLargeRegistryValuesDoNotOverflow) {
    // Millivolts times milliamperes at the registry's 32-bit limits is far
    // beyond a 32-bit product; the watts must still be the real product.
    BatteryRaw raw = halfCharged();
    raw.voltage = 2147483647;
    raw.amperage = -2147483647;
    // The product is about -4.6e18, which a signed 64-bit integer can hold, and gives about
    // -4.6e12 watts.
    const float watts = *BatteryCalculator::status(raw).batteryWatts;
    EXPECT_FLOAT_EQ(watts, static_cast<float>(-2147483647.0 * 2147483647.0 / 1e6));
    EXPECT_LT(watts, 0.0f);
}

// Follows one full set of dictionaries into the fields. Numbers may arrive as integers or doubles,
// and flags as 0 or 1. Registry values are looked for at the top level first and then, for some
// keys, in a nested dictionary or under a second name.
TEST(BatteryRawTests, ReadsDescriptionRegistryAndAdapter) {
    using D = PropertyDictionary;
    const D description{{"Type", "InternalBattery"},         {"Current Capacity", std::int64_t{80}},
                        {"Max Capacity", std::int64_t{100}}, {"Is Charging", std::int64_t{1}},
                        {"Is Charged", std::int64_t{0}},     {"Power Source State", "AC Power"},
                        {"Time to Empty", std::int64_t{-1}}, {"Time to Full Charge", 33.0}};
    // InstantAmperage is a negative number stored unsigned: 4294965796 - 4294967296 = -1500.
    // CycleCount is there twice on purpose: the unusable text at the top level hides the 12 inside
    // BatteryData, whereas DesignCapacity is missing at the top and so is taken from there.
    const D registry{{"Voltage", std::int64_t{12500}},
                     {"InstantAmperage", std::int64_t{4294965796}},
                     {"CycleCount", "many"},  // not a number
                     {"BatteryData", std::make_shared<const D>(D{
                                         {"DesignCapacity", std::int64_t{5000}},
                                         {"CycleCount", std::int64_t{12}},
                                     })},
                     {"AppleRawMaxCapacity", std::int64_t{4500}}};
    const D adapter{{"Watts", std::int64_t{67}}};
    const BatteryRaw raw(&description, registry, &adapter, 31.5);
    EXPECT_TRUE(raw.isPresent);  // "Is Present" missing counts as present
    EXPECT_EQ(raw.currentCapacity, 80);
    EXPECT_EQ(raw.isCharging, true);
    EXPECT_EQ(raw.isCharged, false);
    EXPECT_EQ(raw.onACPower, true);
    EXPECT_EQ(raw.timeToEmpty, -1);
    EXPECT_EQ(raw.timeToFull, 33);
    EXPECT_EQ(raw.voltage, 12500);
    EXPECT_EQ(raw.amperage, -1500);           // the low 32 bits, signed
    EXPECT_EQ(raw.cycleCount, std::nullopt);  // present but not a number: no fallback
    EXPECT_EQ(raw.designCapacity, 5000);      // from "BatteryData"
    EXPECT_EQ(raw.fullChargeCapacity, 4500);  // "AppleRawMaxCapacity" stands in
    EXPECT_EQ(raw.adapterWatts, 67);
    EXPECT_EQ(raw.gasGaugeCelsius, 31.5);
    EXPECT_FLOAT_EQ(*BatteryCalculator::status(raw).health, 0.9f);
}

// A numeric 0 makes the battery absent, but text under the same key does not. For the power
// source, text other than "AC Power" means not on AC, and a value that is no text leaves the field
// unset, which the calculator later treats as battery power.
TEST(BatteryRawTests, PresenceAndPowerSourceState) {
    using D = PropertyDictionary;
    struct Case {
        const char* name;
        D description;
        bool present;
        std::optional<bool> onAC;
    };
    const Case cases[] = {
        {"not present", {{"Is Present", std::int64_t{0}}}, false, std::nullopt},
        {"present given as text counts as present", {{"Is Present", "no"}}, true, std::nullopt},
        {"battery power", {{"Power Source State", "Battery Power"}}, true, false},
        {"any other text is not AC", {{"Power Source State", "UPS Power"}}, true, false},
        {"a number is no state", {{"Power Source State", std::int64_t{1}}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatteryRaw raw(&c.description, D{}, nullptr, std::nullopt);
        EXPECT_EQ(raw.isPresent, c.present);
        EXPECT_EQ(raw.onACPower, c.onAC);
    }
    const D registry{{"Voltage", std::int64_t{12000}}};
    const D adapter{{"Watts", std::int64_t{30}}};
    // The registry and adapter carry usable values, so equality with an empty BatteryRaw shows
    // that a null description stops them from being read too.
    const BatteryRaw none(nullptr, registry, &adapter, 40.0);
    EXPECT_EQ(none, BatteryRaw());  // no description: nothing at all
    const D description;
    // An empty description is not a null one: the registry is read. Both capacity names are given,
    // and FullChargeCapacity must win over the 1.
    const BatteryRaw noAdapterDetails(
        &description,
        D{{"FullChargeCapacity", std::int64_t{4200}}, {"AppleRawMaxCapacity", std::int64_t{1}}},
        nullptr, std::nullopt);
    EXPECT_EQ(noAdapterDetails.fullChargeCapacity, 4200);
    EXPECT_EQ(noAdapterDetails.adapterWatts, std::nullopt);
}

// Unset fields are left out of the JSON and not written as null, and reading it back gives an
// equal value. isPresent is the field that must be there, and a fraction in an integer field is
// refused instead of being rounded.
TEST(BatteryRawTests, JSONKeepsFieldNamesAndLeavesOutWhatIsAbsent) {
    BatteryRaw raw = halfCharged();
    raw.amperage = -1500;
    raw.gasGaugeCelsius = 30.5;
    const json j = raw;
    EXPECT_EQ(j, json::parse(R"({"isPresent":true,"currentCapacity":50,"maxCapacity":100,
        "onACPower":false,"amperage":-1500,"gasGaugeCelsius":30.5})"));
    EXPECT_EQ(j.get<BatteryRaw>(), raw);
    EXPECT_THROW(json::parse(R"({"currentCapacity":5})").get<BatteryRaw>(), DecodingError);
    EXPECT_THROW(json::parse(R"({"isPresent":true,"voltage":1.5})").get<BatteryRaw>(),
                 DecodingError);
}

// A read is due without an earlier one, when the interval has passed, when the power state differs
// from the one stored, or when the time lies before the last read. With a read at 1000 s and an
// interval of 600 s, the time alone makes it due from 1600 s on, that moment included.
TEST(BatteryDetailsScheduleTests, DueWhenNeverReadStateChangedTimePassedOrClockWentBack) {
    constexpr std::uint64_t second = 1'000'000'000;
    using State = BatteryDetailsSchedule::PowerState;
    const State onBattery{false, false, false};
    BatteryDetailsSchedule schedule{600 * second, std::nullopt};
    EXPECT_TRUE(schedule.isDue(0, onBattery));
    schedule.lastRead = BatteryDetailsSchedule::LastRead{1000 * second, onBattery};
    struct Case {
        const char* name;
        std::uint64_t time;
        State state;
        bool due;
    };
    // The two state changes happen at 1001 s, one second after the read, so the time cannot be
    // what makes them due. A flag going from false to unknown counts as a change.
    const Case cases[] = {
        {"just read", 1000 * second, onBattery, false},
        {"a moment short of the interval", 1600 * second - 1, onBattery, false},
        {"at the interval", 1600 * second, onBattery, true},
        {"plugged in", 1001 * second, {true, true, false}, true},
        {"charge state no longer known", 1001 * second, {false, std::nullopt, false}, true},
        {"clock earlier than the last read", 999 * second, onBattery, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(schedule.isDue(c.time, c.state), c.due);
    }
}

}  // namespace
}  // namespace quillmere
