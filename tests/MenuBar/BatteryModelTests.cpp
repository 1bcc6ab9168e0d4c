/*
 * Checks what the menu bar shows and says for a battery. The model tests mostly push readings
 * straight into the model's feed and then look at status, item content, label and revision; one
 * takes a lease to see sampling start and stop. The text tests call static helpers of BatteryModel
 * with hand-made statuses. Readings within a test share one model, so a result can depend on the
 * readings before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/BatteryModel.h"
#include "Core/MetricError.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using Reading = BatteryModel::Feed::Reading;
using namespace std::chrono_literals;

const std::string dash = std::string(DisplayValue::placeholderText);
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A battery source that is never there, for leases that must not read the
// machine.
struct NoBattery final : BatterySource {
    BatteryRaw read() override { throw MetricError::unavailable("No battery."); }
};

// Fields other than charge and state keep their defaults; the stat pair test relies on these
// reading as unknown.
BatteryStatus status(float charge, BatteryState state) {
    BatteryStatus battery;
    battery.charge = charge;
    battery.state = state;
    return battery;
}

struct Counts {
    int notices = 0;
    int batteryNotices = 0;
    int statusNotices = 0;
};

// The harness must be declared before the model, which is built from its scheduler and executor:
// members are created in this order and destroyed in reverse.
struct BatteryModelTests : ::testing::Test {
    testing::SchedulerHarness harness;
    std::shared_ptr<BatteryModel> model =
        BatteryModel::create(harness.scheduler, harness.executor,
                             [] { return BatteryProvider(std::make_unique<NoBattery>()); });
    std::uint64_t clock = 0;

    // Delivers a reading without a lease or a scheduler run, so tests can check the model on the
    // next line. The clock goes up first, which gives each reading a later time than the last.
    void receive(BatteryStatus battery) {
        model->feed().receive(Reading::value(std::move(battery), ++clock));
    }
};

// Merely creating the model must not start sampling, hence the check for no active metrics. The
// item has a symbol even without a reading.
TEST_F(BatteryModelTests, BeforeAnyReadingTheItemIsEmpty) {
    EXPECT_TRUE(harness.activeMetrics().empty());
    EXPECT_EQ(model->module(), MenuBarModule::battery);
    EXPECT_EQ(model->revision(), 0);
    ItemContent empty;
    empty.symbol = "battery.0percent";
    EXPECT_EQ(model->itemContent(ItemStyle::glyphValue), empty);
    EXPECT_EQ(model->accessibilityLabel(), "Battery unavailable");
}

TEST_F(BatteryModelTests, ALowChargeRaisesTheStatusOnlyWhileDischarging) {
    struct Step {
        float charge;
        BatteryState state;
        StatusLevel status;
    };
    // The steps build on each other. At 0.20 the status rises, and 0.21 then keeps it elevated
    // though the same charge was normal in the first step, because it must climb 0.02 above the
    // limit to clear; 0.23 does. On the adapter even 0.04 is normal.
    const Step steps[] = {
        {0.21f, BatteryState::discharging, StatusLevel::normal},
        {0.20f, BatteryState::discharging,
         StatusLevel::elevated},  // at once: one reading is enough
        {0.21f, BatteryState::discharging, StatusLevel::elevated},  // not 0.02 above the limit yet
        {0.23f, BatteryState::discharging, StatusLevel::normal},
        {0.04f, BatteryState::discharging, StatusLevel::critical},
        {0.04f, BatteryState::charging, StatusLevel::normal},  // the charger clears it at once
        {0.04f, BatteryState::discharging, StatusLevel::critical},
        {0.04f, BatteryState::acNotCharging, StatusLevel::normal},
        {0.09f, BatteryState::discharging, StatusLevel::high},
        {0.09f, BatteryState::charged, StatusLevel::normal},
    };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        receive(status(step.charge, step.state));
        EXPECT_EQ(model->status(), step.status);
        EXPECT_EQ(model->itemContent(ItemStyle::miniPie).status, step.status);
    }
}

TEST_F(BatteryModelTests, AnUnavailableReadingEmptiesTheItemAndClearsTheStatus) {
    receive(status(0.04f, BatteryState::discharging));
    ASSERT_EQ(model->status(), StatusLevel::critical);
    model->feed().receive(Reading::unavailable(MetricError::unavailable("No battery was found.")));
    EXPECT_EQ(model->status(), StatusLevel::normal);
    EXPECT_EQ(model->battery(), std::nullopt);
    EXPECT_EQ(model->unavailableReason(), "No battery was found.");
    EXPECT_EQ(model->accessibilityLabel(), "Battery unavailable");
    EXPECT_EQ(model->itemContent(ItemStyle::glyphValue).value, DisplayValue::placeholder());
    // An unavailable reading raises the revision just as a value does: one of each makes 2.
    EXPECT_EQ(model->revision(), 2);

    receive(status(0.5f, BatteryState::discharging));
    EXPECT_EQ(model->unavailableReason(), std::nullopt);
}

TEST_F(BatteryModelTests, TheItemShowsTheChargeWithTheSymbolOfItsQuarterOrTheBolt) {
    struct Case {
        const char* label;
        BatteryStatus battery;
        const char* symbol;
        int percent;
        const char* spoken;
    };
    const Case cases[] = {
        {"charging", status(0.04f, BatteryState::charging), "battery.100percent.bolt", 4,
         "Battery 4 percent, Charging"},
        {"charged", status(1.0f, BatteryState::charged), "battery.100percent", 100,
         "Battery 100 percent, Charged"},
        {"on battery", status(0.6f, BatteryState::discharging), "battery.50percent", 60,
         "Battery 60 percent, On Battery"},
        // Held below full on the adapter: not charging, so no bolt.
        {"not charging", status(0.8f, BatteryState::acNotCharging), "battery.75percent", 80,
         "Battery 80 percent, Not Charging"},
        // Rounded half away from zero: 0.125 × 100 = 12.5 gives 13.
        {"half rounds up", status(0.125f, BatteryState::discharging), "battery.25percent", 13,
         "Battery 13 percent, On Battery"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        receive(c.battery);
        for (const ItemStyle style :
             {ItemStyle::glyphValue, ItemStyle::tinyBar, ItemStyle::miniPie}) {
            const ItemContent content = model->itemContent(style);
            EXPECT_EQ(content.symbol, c.symbol);
            // Built from the rounded percent, so 0.125 must display like 0.13, while the fraction
            // on the next line stays the unrounded 0.125.
            EXPECT_EQ(content.value, DisplayValue::fromFraction(c.percent / 100.0f));
            EXPECT_EQ(content.fraction, c.battery.charge);
            EXPECT_EQ(content.secondary, std::nullopt);
            EXPECT_TRUE(content.sparkline.empty());
        }
        EXPECT_EQ(model->accessibilityLabel(), c.spoken);
    }
}

// NaN and infinity both count as no figure, so the fraction is absent. The label still names the
// power state, which is valid on its own.
TEST_F(BatteryModelTests, AChargeThatIsNotFiniteNeverReachesTheBarOrTheSpokenNumber) {
    receive(status(nan, BatteryState::discharging));
    EXPECT_EQ(model->itemContent(ItemStyle::tinyBar).fraction, std::nullopt);
    EXPECT_EQ(model->itemContent(ItemStyle::tinyBar).value, DisplayValue::placeholder());
    EXPECT_EQ(model->accessibilityLabel(), "Battery " + dash + " percent, On Battery");
    receive(status(infinity, BatteryState::charging));
    EXPECT_EQ(model->itemContent(ItemStyle::tinyBar).fraction, std::nullopt);
    EXPECT_EQ(model->accessibilityLabel(), "Battery " + dash + " percent, Charging");
}

// The general observer hears of both readings, since the revision goes up each time. The battery
// observer hears of the first alone, because the second holds an equal status. The status observer
// hears nothing, because 0.5 leaves the level at normal, where it began.
TEST_F(BatteryModelTests, EqualReadingsBumpTheRevisionButTellPropertyWatchersOnce) {
    auto counts = std::make_shared<Counts>();
    auto token = model->observe(counts, [](Counts& c) { ++c.notices; });
    auto batteryToken = model->observe(BatteryModel::Property::battery, counts,
                                       [](Counts& c) { ++c.batteryNotices; });
    auto statusToken = model->observe(BatteryModel::Property::status, counts,
                                      [](Counts& c) { ++c.statusNotices; });
    receive(status(0.5f, BatteryState::discharging));
    receive(status(0.5f, BatteryState::discharging));
    EXPECT_EQ(model->revision(), 2);
    EXPECT_EQ(counts->notices, 2);
    EXPECT_EQ(counts->batteryNotices, 1);
    EXPECT_EQ(counts->statusNotices, 0);
    token.cancel();
    batteryToken.cancel();
    statusToken.cancel();
}

TEST_F(BatteryModelTests, ALeaseSamplesTheBatteryUntilReleasedAndKeepsTheChargeHistory) {
    auto lease = model->lease(5s);
    auto active = harness.activeMetrics();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, MetricID::battery);
    EXPECT_EQ(active[0].interval, Duration(5s));
    lease->release();
    lease->release();
    EXPECT_TRUE(harness.activeMetrics().empty());

    // No lease is held here, yet the feed takes the reading. A count of 1 also shows that the
    // lease itself left no entry in the charge history.
    receive(status(0.75f, BatteryState::discharging));
    ASSERT_EQ(model->feed().history(0).count(), 1u);
}

// Minutes become hours and minutes, so 125 is 2 × 60 + 5 and reads 2:05. 6000 would be 100:00 and
// is held at 99:59, and a negative count gives the placeholder. Charging counts towards full; the
// other states, charged included, read as remaining. An estimate in progress hides a minute count
// that is already there.
TEST(BatteryTextsTests, TimeRemaining) {
    const auto with = [](BatteryState state, std::optional<std::int64_t> minutes, bool estimating) {
        BatteryStatus battery = status(0.5f, state);
        battery.minutesRemaining = minutes;
        battery.isEstimating = estimating;
        return std::optional<BatteryStatus>(battery);
    };
    struct Case {
        const char* label;
        std::optional<BatteryStatus> battery;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"no status", std::nullopt, std::nullopt},
        {"estimating without minutes", with(BatteryState::discharging, std::nullopt, true),
         "Estimating time remaining"},
        {"estimating wins over minutes", with(BatteryState::discharging, 90, true),
         "Estimating time remaining"},
        {"no minutes", with(BatteryState::discharging, std::nullopt, false), std::nullopt},
        {"on battery", with(BatteryState::discharging, 125, false), "2:05 remaining"},
        {"charging", with(BatteryState::charging, 40, false), "0:40 until full"},
        {"charged reads remaining", with(BatteryState::charged, 0, false), "0:00 remaining"},
        {"not charging reads remaining", with(BatteryState::acNotCharging, 61, false),
         "1:01 remaining"},
        {"negative minutes", with(BatteryState::discharging, -1, false), dash + " remaining"},
        {"at most 99:59", with(BatteryState::charging, 6000, false), "99:59 until full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BatteryModel::timeRemainingText(c.battery), c.text);
    }
}

// The size is rounded to tenths after dropping the sign: 99.96 is 999.6 tenths and gives 100.0,
// and -0.05 is half a tenth and gives 0.1. A finite number can be refused too: the largest float
// gets the placeholder, while 250 is still shown.
TEST(BatteryTextsTests, WattsInTenthsWithoutTheSign) {
    struct Case {
        float watts;
        std::string text;
    };
    const Case cases[] = {
        {12.34f, "12.3 W"},
        {-12.34f, "12.3 W"},
        {0.04f, "0.0 W"},
        {99.96f, "100.0 W"},
        {0.0f, "0.0 W"},
        {-0.05f, "0.1 W"},
        {250.0f, "250.0 W"},
        // Not a figure a battery gives: the placeholder, never a wild number.
        {nan, dash},
        {infinity, dash},
        {-infinity, dash},
        {std::numeric_limits<float>::max(), dash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watts);
        EXPECT_EQ(BatteryModel::wattsText(c.watts), c.text);
    }
}

// The first three rows appear even with no battery, with placeholders for what is unknown, so the
// list keeps its shape; the Adapter row is added when the adapter's watts are known. A battery
// with none of these figures gives the same rows as no battery.
TEST(BatteryTextsTests, StatPairs) {
    EXPECT_EQ(BatteryModel::statPairs(std::nullopt),
              (std::vector<StatPair>{{"Power", dash}, {"Cycles", dash}, {"Health", dash}}));

    BatteryStatus full = status(0.9f, BatteryState::charging);
    full.batteryWatts = -8.76f;
    full.cycleCount = 412;
    full.health = 0.874f;
    full.adapterWatts = 65;
    EXPECT_EQ(BatteryModel::statPairs(full),
              (std::vector<StatPair>{
                  {"Power", "8.8 W"}, {"Cycles", "412"}, {"Health", "87%"}, {"Adapter", "65 W"}}));

    BatteryStatus bare = status(0.9f, BatteryState::discharging);
    EXPECT_EQ(BatteryModel::statPairs(bare),
              (std::vector<StatPair>{{"Power", dash}, {"Cycles", dash}, {"Health", dash}}));
}

}  // namespace
}  // namespace quillmere
