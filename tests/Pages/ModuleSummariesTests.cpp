/*
 * Feeds hand-built page states to the summary and row functions and checks the text they produce
 * for hero, caption, status and stat pairs. A missing reading mostly shows as a dash, while some
 * captions, status texts and rows disappear instead, and the tests pin down which happens where.
 * Expected byte, rate and temperature texts are made with DisplayValue, so these tests check which
 * value and unit scale are picked rather than the formatting itself. The values and labels helpers
 * split stat pairs so that each half can be compared as a list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Desktop/ModuleSummaries.h"

namespace quillmere {
namespace {

// UTF-8 bytes of an en dash, the placeholder for a missing reading.
const std::string dash = "\xE2\x80\x93";
constexpr double GiB = 1024.0 * 1024 * 1024;

std::vector<std::string> values(const std::vector<StatPair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs)
        out.push_back(p.value);
    return out;
}

std::vector<std::string> labels(const std::vector<StatPair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs)
        out.push_back(p.label);
    return out;
}

TEST(ModuleSummariesTests, CPUSummary) {
    struct Case {
        const char* label;
        std::optional<CPULoad> load;
        std::string hero;
        std::vector<std::string> stats;
    };
    // The load row traces the rounding: 0.426 gives 43% and 0.126 gives 13%. Peak Core is the
    // largest of 0.2, 0.91 and 0.5, and Cores is the length of that list. With an empty list there
    // is no peak to show, so it becomes a dash while the count is a real 0.
    const Case cases[] = {
        {"no load", std::nullopt, dash, {dash, dash, dash, dash}},
        {"load",
         CPULoad{0.426f, 0.3f, 0.126f, {0.2f, 0.91f, 0.5f}},
         "43%",
         {"30%", "13%", "91%", "3"}},
        {"no cores", CPULoad{0.1f, 0.05f, 0.05f, {}}, "10%", {"5%", "5%", dash, "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CPUPageState state;
        state.load = c.load;
        // Status and reason are set in every case, even beside a valid load, because the summary
        // has to pass both through without judging them against the reading.
        state.status = StatusLevel::high;
        state.unavailableReason = "why";
        const auto s = summary(state);
        EXPECT_EQ(s.title, "CPU");
        EXPECT_EQ(s.hero.text(), c.hero);
        EXPECT_EQ(s.caption, std::nullopt);
        EXPECT_EQ(s.status, StatusLevel::high);
        // The CPU summary leaves the status text out even when a status level is present.
        EXPECT_EQ(s.statusText, std::nullopt);
        EXPECT_EQ(s.unavailableReason, "why");
        EXPECT_EQ(labels(s.stats),
                  (std::vector<std::string>{"User", "System", "Peak Core", "Cores"}));
        EXPECT_EQ(values(s.stats), c.stats);
    }
}

// The parts add up to the used amount: 5 GiB app, 2 GiB wired and 1 GiB compressed make 8 GiB,
// half of the total. Only the pressure varies between callers.
MemoryUsage sixteenGiB(MemoryPressure pressure) {
    MemoryUsage u;
    u.total = static_cast<std::uint64_t>(16 * GiB);
    u.used = static_cast<std::uint64_t>(8 * GiB);
    u.app = static_cast<std::uint64_t>(5 * GiB);
    u.wired = static_cast<std::uint64_t>(2 * GiB);
    u.compressed = static_cast<std::uint64_t>(1 * GiB);
    u.swapUsed = 512ull * 1024 * 1024;
    u.swapTotal = static_cast<std::uint64_t>(2 * GiB);
    u.pressure = pressure;
    return u;
}

TEST(ModuleSummariesTests, MemorySummaryKPIsAndSwap) {
    MemoryPageState none;
    const auto empty = summary(none);
    EXPECT_EQ(empty.hero.text(), dash);
    EXPECT_EQ(empty.caption, std::nullopt);
    EXPECT_EQ(empty.statusText, std::nullopt);
    // Without usage the rows stay in place and each value becomes a dash, so the number of rows
    // does not depend on the reading.
    EXPECT_EQ(values(empty.stats), (std::vector<std::string>(4, dash)));
    EXPECT_EQ(values(memoryKPIs(none)), (std::vector<std::string>(4, dash)));
    EXPECT_EQ(values(swapRows(none)), (std::vector<std::string>(2, dash)));

    MemoryPageState state;
    // Unknown pressure inside a reading still produces a status text, unlike a missing reading,
    // which produces none.
    state.usage = sixteenGiB(MemoryPressure::unknown);
    const auto s = summary(state);
    EXPECT_EQ(s.hero.text(), DisplayValue::fromBytes(8 * GiB, ByteScale::binary).text());
    EXPECT_EQ(s.caption,
              "of " + DisplayValue::fromBytes(16 * GiB, ByteScale::binary).text() + " used");
    EXPECT_EQ(s.statusText, "Pressure Unknown");
    EXPECT_EQ(labels(s.stats),
              (std::vector<std::string>{"App", "Wired", "Compressed", "Swap Used"}));
    EXPECT_EQ(labels(memoryKPIs(state)),
              (std::vector<std::string>{"Pressure", "App", "Compressed", "Swap Used"}));
    // The KPI row shows the bare level, since its label already says Pressure; the summary's
    // status text carries the word itself.
    EXPECT_EQ(memoryKPIs(state)[0].value, "Unknown");
    EXPECT_EQ(labels(swapRows(state)), (std::vector<std::string>{"Swap Used", "Swap Size"}));
    EXPECT_EQ(swapRows(state)[1].value, DisplayValue::fromBytes(2 * GiB, ByteScale::binary).text());

    // The first element spells out std::pair to fix the element type; the other braced pairs are
    // converted to it.
    for (const auto& [pressure, text] : {std::pair{MemoryPressure::normal, "Pressure Normal"},
                                         {MemoryPressure::warning, "Pressure Warning"},
                                         {MemoryPressure::critical, "Pressure Critical"}}) {
        state.usage = sixteenGiB(pressure);
        EXPECT_EQ(summary(state).statusText, text);
    }
}

TEST(ModuleSummariesTests, NetworkSummaryHasNoStatus) {
    NetworkPageState none;
    const auto empty = summary(none);
    EXPECT_EQ(empty.hero.text(), dash);
    // The caption keeps both labels without a reading and puts the dash where the upload rate
    // would go. The space after \xB7 also ends the hex escape, which would otherwise take in
    // following hex digits.
    EXPECT_EQ(empty.caption, "Download \xC2\xB7 Upload " + dash);
    EXPECT_EQ(empty.status, std::nullopt);

    NetworkPageState state;
    // Download comes first and becomes the hero; upload, the second rate, goes into the caption.
    state.rates = NetworkRates{1'500'000, 20'000, {}};
    const auto s = summary(state);
    EXPECT_EQ(s.hero.text(), DisplayValue::fromByteRate(1'500'000, ByteScale::decimal).text());
    EXPECT_EQ(s.caption, "Download \xC2\xB7 Upload " +
                             DisplayValue::fromByteRate(20'000, ByteScale::decimal).text());
    EXPECT_EQ(s.status, std::nullopt);
    EXPECT_EQ(s.statusText, std::nullopt);
    EXPECT_EQ(labels(s.stats), (std::vector<std::string>{"Download", "Upload"}));
}

TEST(ModuleSummariesTests, BatterySummaryAndRows) {
    BatteryPageState none;
    EXPECT_EQ(summary(none).statusText, std::nullopt);
    EXPECT_EQ(values(summary(none).stats), (std::vector<std::string>(3, dash)));
    // Battery rows vanish without a reading, whereas the memory and swap rows stay and show
    // dashes.
    EXPECT_TRUE(batteryRows(none).empty());
    // Waiting for the first reading the caption keeps a label over a
    // placeholder; a battery that cannot be read has none, so the tile shows
    // the reason.
    EXPECT_EQ(summary(none).hero.text(), dash);
    EXPECT_EQ(summary(none).caption, "Time remaining " + dash);
    BatteryPageState unreadable;
    unreadable.unavailableReason = "No battery";
    EXPECT_EQ(summary(unreadable).caption, std::nullopt);

    BatteryStatus battery;
    battery.charge = 0.8f;
    battery.cycleCount = 412;
    battery.health = 0.91f;
    battery.adapterWatts = 96;
    battery.temperatureCelsius = 31.4;
    struct Case {
        BatteryState state;
        const char* text;
    };
    // The charge is the same in each case, so the hero stays at 80% while the status text follows
    // the state.
    for (const auto& c :
         {Case{BatteryState::discharging, "On Battery"}, Case{BatteryState::charging, "Charging"},
          Case{BatteryState::charged, "Charged"},
          Case{BatteryState::acNotCharging, "Not Charging"}}) {
        SCOPED_TRACE(c.text);
        battery.state = c.state;
        BatteryPageState state;
        state.battery = battery;
        EXPECT_EQ(summary(state).statusText, c.text);
        EXPECT_EQ(summary(state).hero.text(), "80%");
    }
    BatteryPageState state;
    state.battery = battery;
    EXPECT_EQ(summary(state).stats[0].value, dash);  // watts missing
    // A row exists only for a field that has a value: batteryWatts is still unset here, so there
    // is no Power row.
    EXPECT_EQ(batteryRows(state),
              (std::vector<StatPair>{{"Cycles", "412"},
                                     {"Health", "91%"},
                                     {"Adapter", "96 W"},
                                     {"Temperature", DisplayValue::fromCelsius(31.4).text()}}));
    // Clearing the cycle count removes its row, and setting the watts, negative here, adds Power
    // at the front.
    state.battery->cycleCount.reset();
    state.battery->batteryWatts = -12.34f;
    EXPECT_EQ(labels(batteryRows(state)),
              (std::vector<std::string>{"Power", "Health", "Adapter", "Temperature"}));
}

TEST(ModuleSummariesTests, InterfaceRowsKeepCountedOrBusyInterfacesBusiestFirst) {
    const std::vector<InterfaceRate> interfaces = {
        {"lo", InterfaceKind::loopback, true, 0, 0},
        {"lo1", InterfaceKind::loopback, true, 100, 0},
        {"eth1", InterfaceKind::physical, false, 0, 0},
        {"wg0", InterfaceKind::tunnel, true, 2000, 1000},
        {"br0", InterfaceKind::bridge, true, 0, 0},
        {"wlan1", InterfaceKind::physical, true, 50, 50},
        {"eth0", InterfaceKind::physical, true, 60, 40},
        {"p2p0", InterfaceKind::peerToPeer, true, 0, 0},
    };
    // Rows are sorted by download plus upload, highest first: wg0 has 3000, then eth0, lo1 and
    // wlan1 tie at 100 and fall into name order, although the input lists eth0 last of the three.
    // The idle lo and br0 are dropped, while lo1, also a loopback, stays because it has traffic.
    // The idle eth1 and p2p0 are kept at the end.
    const auto rows = interfaceRows(interfaces);
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"wg0", "eth0", "lo1", "wlan1", "eth1", "p2p0"}));
    EXPECT_EQ(rows[0], (InterfaceRow{"wg0", "VPN Tunnel", false, true,
                                     DisplayValue::fromByteRate(2000, ByteScale::decimal).text(),
                                     DisplayValue::fromByteRate(1000, ByteScale::decimal).text()}));
    EXPECT_EQ(rows[2].kind, "Loopback");
    // Being listed and being counted are separate: a busy loopback gets a row but stays out of the
    // total.
    EXPECT_FALSE(rows[2].countsTowardTotal);
    // An inactive physical interface without traffic is still listed, and still counts toward the
    // total.
    EXPECT_FALSE(rows[4].isActive);
    EXPECT_TRUE(rows[4].countsTowardTotal);
    EXPECT_EQ(rows[5].kind, "Peer to Peer");
    EXPECT_TRUE(interfaceRows(std::nullopt).empty());
}

TEST(ModuleSummariesTests, ChartLabelTexts) {
    struct Case {
        float value;
        std::optional<double> total;
        std::string text;
    };
    // Fractions are clamped to 0 to 1 before formatting, so 1.2 gives 100% and -0.5 of 16 GiB
    // gives zero bytes. NaN has no meaningful percentage and becomes the dash. Half of 1e30 is
    // 5e29, far above the 64-bit limit of about 1.8e19, so that row expects the percentage instead
    // of a byte count.
    const Case cases[] = {
        {1.2f, std::nullopt, "100%"},
        {-0.1f, std::nullopt, "0%"},
        {0.426f, std::nullopt, "43%"},
        {0.5f, std::nullopt, "50%"},
        {std::nanf(""), std::nullopt, dash},
        {0.5f, 16 * GiB, DisplayValue::fromBytes(8 * GiB, ByteScale::binary).text()},
        {-0.5f, 16 * GiB, DisplayValue::fromBytes(0, ByteScale::binary).text()},
        {0.5f, 1e30, "50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        if (c.total) {
            EXPECT_EQ(usedBytesText(c.value, c.total), c.text);
        } else {
            // Without a total both functions must agree, since the byte text falls back to the
            // percentage.
            EXPECT_EQ(percentText(c.value), c.text);
            EXPECT_EQ(usedBytesText(c.value, std::nullopt), c.text);
        }
    }
}

}  // namespace
}  // namespace quillmere
