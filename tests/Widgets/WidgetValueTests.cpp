/*
 * Checks the widget logic that needs no painting: the texts and status of a value, the age rule
 * for files, the palette choice and the points of a sparkline. Small helpers build a snapshot with
 * a single metric set, so an expected value can come from nothing else. Most tests walk a table
 * and put the row's name or input in SCOPED_TRACE, so a failure tells which row broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Widgets/SparklinePoints.h"
#include "Widgets/WidgetFreshness.h"
#include "Widgets/WidgetValue.h"

namespace quillmere {
namespace {

using Status = Theme::Status;

// The default `user` of 0.1 is where "User 10%" comes from in rows that are only about usage.
// Status follows the raw usage, not the rounded text: 0.6999 and 0.7 both read 70%, but the first
// is normal and the second elevated. The limits belong to the higher level, so 0.85 is already
// high and 0.95 critical.
MetricsSnapshot withCPU(double usage, double user = 0.1) {
    MetricsSnapshot s;
    s.cpu = MetricsSnapshot::CPU{usage, user, 0, std::nullopt};
    return s;
}

MetricsSnapshot withBattery(double charge, std::string state) {
    MetricsSnapshot s;
    s.battery = MetricsSnapshot::Battery{charge, std::move(state), std::nullopt};
    return s;
}

// The percentage is used / total, so a total of 0 gives no value. The status comes from the
// pressure word, compared with its case: "critical" is high, but "Critical" is normal though both
// show the same text.
MetricsSnapshot withMemory(double total, double used, std::string pressure) {
    MetricsSnapshot s;
    MetricsSnapshot::Memory m;
    m.total = total;
    m.used = used;
    m.pressure = std::move(pressure);
    s.memory = m;
    return s;
}

// System power comes first here but last in MetricsSnapshot::Power, so the arguments are reordered
// below. Without a system figure the value is CPU plus GPU: 2.1 and 0.4 give 2.5 W, and `ane` of
// 3.0 is not added. A GPU figure without a CPU one gives no value.
MetricsSnapshot withPower(std::optional<double> system, std::optional<double> cpu,
                          std::optional<double> gpu, std::optional<double> ane = std::nullopt) {
    MetricsSnapshot s;
    s.power = MetricsSnapshot::Power{cpu, gpu, ane, system};
    return s;
}

// An `expected` of nullopt means that widgetValue has nothing to show for the snapshot, as opposed
// to a value with a "?%" text.
struct ValueCase {
    const char* name;
    WidgetValueKind kind;
    MetricsSnapshot snapshot;
    std::optional<WidgetValue> expected;
};

TEST(WidgetValueTests, ValuesTextsAndStatusPerKind) {
    // NaN fails every ordered comparison, so CPU and battery rows with it end in the normal status
    // with "?%" as text. Memory gives no value at all, since its share can't be worked out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MetricsSnapshot network;
    // Rates use decimal units and three significant digits: 120000 reads as 120 kB/s and 8000 as
    // 8.00 kB/s.
    network.network = MetricsSnapshot::Network{120000, 8000};
    const ValueCase cases[] = {
        {"cpu below elevated", WidgetValueKind::cpu, withCPU(0.6999, 0.16),
         WidgetValue{"70%", "User 16%", Status::normal}},
        {"cpu at 0.7", WidgetValueKind::cpu, withCPU(0.7),
         WidgetValue{"70%", "User 10%", Status::elevated}},
        {"cpu at 0.85", WidgetValueKind::cpu, withCPU(0.85),
         WidgetValue{"85%", "User 10%", Status::high}},
        {"cpu at 0.95", WidgetValueKind::cpu, withCPU(0.95),
         WidgetValue{"95%", "User 10%", Status::critical}},
        {"cpu at 0.97", WidgetValueKind::cpu, withCPU(0.97, 0.61),
         WidgetValue{"97%", "User 61%", Status::critical}},
        {"cpu usage NaN", WidgetValueKind::cpu, withCPU(nan),
         WidgetValue{"?%", "User 10%", Status::normal}},
        {"no cpu", WidgetValueKind::cpu, MetricsSnapshot{}, std::nullopt},
        {"memory", WidgetValueKind::memory, withMemory(100, 52, "normal"),
         WidgetValue{"52%", "Pressure Normal", Status::normal}},
        {"memory warning", WidgetValueKind::memory, withMemory(100, 52, "warning"),
         WidgetValue{"52%", "Pressure Warning", Status::elevated}},
        {"memory critical is high", WidgetValueKind::memory, withMemory(100, 52, "critical"),
         WidgetValue{"52%", "Pressure Critical", Status::high}},
        {"memory Critical not recognised", WidgetValueKind::memory, withMemory(100, 52, "Critical"),
         WidgetValue{"52%", "Pressure Critical", Status::normal}},
        {"memory pressure with a line break", WidgetValueKind::memory,
         withMemory(100, 52, "high\nlow"),
         WidgetValue{"52%", "Pressure High\uFFFDLow", Status::normal}},
        {"memory total zero", WidgetValueKind::memory, withMemory(0, 52, "normal"), std::nullopt},
        {"memory used NaN", WidgetValueKind::memory, withMemory(100, nan, "normal"), std::nullopt},
        {"network", WidgetValueKind::network, network,
         WidgetValue{"120 kB/s", "Upload 8.00 kB/s", Status::normal}},
        {"power system", WidgetValueKind::power, withPower(9.5, 2.1, 0.4),
         WidgetValue{"9.5 W", "System Power", Status::normal}},
        {"power chip sum", WidgetValueKind::power, withPower(std::nullopt, 2.1, 0.4, 3.0),
         WidgetValue{"2.5 W", "Chip Power", Status::normal}},
        {"power chip without gpu", WidgetValueKind::power,
         withPower(std::nullopt, 2.1, std::nullopt),
         WidgetValue{"2.1 W", "Chip Power", Status::normal}},
        {"power gpu alone", WidgetValueKind::power, withPower(std::nullopt, std::nullopt, 0.4),
         std::nullopt},
        {"battery discharging 0.2", WidgetValueKind::battery, withBattery(0.2, "discharging"),
         WidgetValue{"20%", "On Battery", Status::elevated}},
        {"battery discharging 0.1", WidgetValueKind::battery, withBattery(0.1, "discharging"),
         WidgetValue{"10%", "On Battery", Status::high}},
        {"battery discharging 0.05", WidgetValueKind::battery, withBattery(0.05, "discharging"),
         WidgetValue{"5%", "On Battery", Status::critical}},
        {"battery discharging 0.5", WidgetValueKind::battery, withBattery(0.5, "discharging"),
         WidgetValue{"50%", "On Battery", Status::normal}},
        {"battery charging low", WidgetValueKind::battery, withBattery(0.03, "charging"),
         WidgetValue{"3%", "Charging", Status::normal}},
        {"battery NaN", WidgetValueKind::battery, withBattery(nan, "discharging"),
         WidgetValue{"?%", "On Battery", Status::normal}},
        {"no battery", WidgetValueKind::battery, MetricsSnapshot{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares both texts and the status at once; nullopt equals only nullopt.
        EXPECT_EQ(widgetValue(c.kind, c.snapshot), c.expected);
    }
}

TEST(WidgetValueTests, BatteryStateWords) {
    // Known states have fixed words, and others are put in title case, so "FULL power" becomes
    // "Full Power". Control and direction characters are replaced one for one by U+FFFD, so
    // neither a line break nor a right-to-left override can disturb the widget's text.
    const std::pair<const char*, const char*> cases[] = {
        {"discharging", "On Battery"},
        {"charging", "Charging"},
        {"charged", "Charged"},
        {"not-charging", "Not Charging"},
        {"unknown", "Unknown"},
        {"FULL power", "Full Power"},
        {"", ""},
        {"idle\n\u202Eevil", "Idle\uFFFD\uFFFDevil"},
    };
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(batteryStateText(state), text);
    }
}

TEST(WidgetFreshnessTests, AgeDecidesBetweenFreshAndStale) {
    WidgetSnapshotFile file;
    file.writtenAt = 1'000'000;
    struct Case {
        const char* name;
        double now;
        WidgetFreshness expected;
    };
    // The limit itself is still fresh: 1'005'400 - 1'000'000 is 5400 s, and half a second more is
    // stale. A file from the future has a negative age, here -1000 s, and counts as fresh, so a
    // clock set back doesn't hide the data. The fresh state carries the time of writing, not the
    // age.
    const Case cases[] = {
        {"just written", 1'000'000, WidgetFreshness::fresh(1'000'000)},
        {"exactly 5400 s", 1'005'400, WidgetFreshness::fresh(1'000'000)},
        {"half a second older", 1'005'400.5, WidgetFreshness::stale()},
        {"two hours", 1'007'200, WidgetFreshness::stale()},
        {"written in the future", 999'000, WidgetFreshness::fresh(1'000'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WidgetFreshness::of(file, c.now), c.expected);
    }
    // Without a file there is no age to judge, so the result is missing whatever the time.
    EXPECT_EQ(WidgetFreshness::of(std::nullopt, 0), WidgetFreshness::missing());
}

TEST(WidgetFreshnessTests, PaletteFromTheFileRawValueOnly) {
    // Names must match exactly, including case, so "Monochrome" falls back to standard just like
    // an unknown or absent name.
    const std::pair<std::optional<std::string>, Theme::ChartPalette> cases[] = {
        {std::nullopt, Theme::ChartPalette::standard},
        {"standard", Theme::ChartPalette::standard},
        {"colorBlindSafe", Theme::ChartPalette::colorBlindSafe},
        {"monochrome", Theme::ChartPalette::monochrome},
        {"Monochrome", Theme::ChartPalette::standard},
        {"neon", Theme::ChartPalette::standard},
    };
    for (const auto& [raw, palette] : cases) {
        SCOPED_TRACE(raw.value_or("<absent>"));
        WidgetSnapshotFile file;
        file.chartPalette = raw;
        EXPECT_EQ(widgetPalette(file), palette);
    }
    EXPECT_EQ(widgetPalette(std::nullopt), Theme::ChartPalette::standard);
}

TEST(SparklinePointsTests, NewestPointAtTheRightAndFullSeriesReachesTheLeft) {
    // 60 slots over 59 gaps of (w - 5) / 59.
    std::vector<double> full(60, 0.5);
    // The newest level is last in the series. Setting the two ends to 1 and 0 tests the top and
    // the bottom of the range in one go.
    full.front() = 1;
    full.back() = 0;
    // A width of 123 makes the step (123 - 5) / 59 = 2 exactly. Points keep 2.5 away from each
    // edge, so x runs from 2.5 to 120.5, and y from 2.5 for level 1 to 33 - 2.5 = 30.5 for level
    // 0.
    const auto points = sparklinePoints(full, 123, 33);
    ASSERT_EQ(points.size(), 60u);
    EXPECT_DOUBLE_EQ(points.front().x, 2.5);
    EXPECT_DOUBLE_EQ(points.front().y, 2.5);
    EXPECT_DOUBLE_EQ(points.back().x, 120.5);
    EXPECT_DOUBLE_EQ(points.back().y, 30.5);
    EXPECT_DOUBLE_EQ(points[1].x - points[0].x, 2.0);
}

TEST(SparklinePointsTests, ShortSeriesKeepTheFullStep) {
    struct Case {
        const char* name;
        std::vector<double> fractions;
        std::vector<SparklinePoint> expected;
    };
    // The step stays 2 however few levels there are, and the series is anchored at the right: two
    // levels sit at 118.5 and 120.5, a third adds 116.5 on the left. A level of 0.5 lands midway,
    // at 16.5. One level gives no points, as a line needs two.
    const Case cases[] = {
        {"none", {}, {}},
        {"one level draws nothing", {0.5}, {}},
        {"two levels at the right edge", {1, 0}, {{118.5, 2.5}, {120.5, 30.5}}},
        {"three", {0, 0.5, 1}, {{116.5, 30.5}, {118.5, 16.5}, {120.5, 2.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sparklinePoints(c.fractions, 123, 33), c.expected);
    }
}

}  // namespace
}  // namespace quillmere
