/*
 * Checks how battery readings are taken from a Linux sysfs tree and turned into a status. A test
 * points a LinuxBatterySource at a fixture machine, or edits a TempTree made from one, then calls
 * read() and compares the BatteryRaw it gets. BatteryCalculator::status() is applied where the
 * derived state, health or minutes matter. One source object is often read again after its files
 * change, so what it keeps between reads is under test too. A ManualClock replaces real time where
 * schedules matter, and a reader that returns errno values replaces files that fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/ProcFile.h"
#include "Providers/BatteryCalculator.h"
#include "Providers/BatteryPresence.h"
#include "Providers/BatteryProvider.h"
#include "Providers/LinuxBatterySource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using testing::TempTree;

// Breaks the build, not a test run, if BatteryProvider stops meeting the concept.
static_assert(MetricProvider<BatteryProvider>);

// Clock values are in nanoseconds, so this factor turns seconds into clock steps.
constexpr std::uint64_t second = 1'000'000'000;

// The macro must expand to a string literal, since the slash is joined to it by literal
// concatenation.
std::string fixture(const char* machine) {
    return std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine;
}

// These paths start with a slash and are appended to a tree's root as text. Joining them with the
// path operator / would drop the root and reach the real /sys.
constexpr const char* laptopBattery = "/sys/class/power_supply/BAT0/";
constexpr const char* laptopAC = "/sys/class/power_supply/AC/online";

// Fails reads of chosen attribute files with an errno that a test running as
// root cannot get from real files.
// A reader that fails chosen attribute files with an errno that a test
// running as root cannot get from real files.
std::unique_ptr<SysfsReader> failingReader(std::map<std::string, int> failures) {
    // The map is moved into the closure, so the reader owns its failures and can outlive the
    // caller's argument.
    return std::make_unique<SysfsReader>(
        [failures = std::move(failures)](const std::string& path, std::string& out) {
            // Only the last path component is matched, so failing "online" fails it for every
            // supply at once.
            const auto name = std::filesystem::path(path).filename().string();
            if (const auto it = failures.find(name); it != failures.end()) {
                out.clear();
                return it->second;
            }
            return SysfsReader::readFile(path, out);
        });
}

// The function it hands out captures this, so the clock must stay in place and outlive the source
// that uses it. Starting at 1000 s leaves room to step back without wrapping the unsigned count.
struct ManualClock {
    std::uint64_t now = 1000 * second;
    LinuxBatterySource::Clock function() {
        return [this] { return now; };
    }
};

TEST(LinuxBatterySourceTests, AnACPIBatteryCountingChargeWhileDischarging) {
    ManualClock clock;
    LinuxBatterySource source(SystemRoot(fixture("laptop")), clock.function());
    const BatteryRaw raw = source.read();
    // Comparing the whole struct also pins the fields left unset here, such as timeToFull, to
    // their defaults.
    BatteryRaw expected;
    expected.isPresent = true;
    expected.currentCapacity = 60;
    expected.maxCapacity = 100;
    expected.isCharging = false;
    expected.isCharged = false;
    expected.onACPower = false;  // AC and the USB-C port are both offline
    // ACPI gives no time: 2,190,000 µAh at 1,215,000 µA is 1.80 h.
    expected.timeToEmpty = 108;
    // Sysfs counts in millionths and BatteryRaw in thousandths: 12,154,000 µV becomes 12154 mV.
    expected.voltage = 12154;
    expected.amperage = -1215;  // reported positive while discharging
    expected.cycleCount = 127;
    expected.fullChargeCapacity = 3650;
    expected.designCapacity = 4000;
    EXPECT_EQ(raw, expected) << nlohmann::json(raw).dump();
}

TEST(LinuxBatterySourceTests, ABatteryCountingEnergyAndPower) {
    TempTree tree(fixture("laptop"));
    const std::string bat = std::string(laptopBattery);
    // With the charge files and the current gone, the source has only energy and power to work
    // from.
    for (const char* name : {"charge_full", "charge_full_design", "charge_now", "current_now"}) {
        std::filesystem::remove(tree.root() + bat + name);
    }
    tree.write(bat + "energy_full_design", "57000000\n");
    tree.write(bat + "energy_full", "51300000\n");
    tree.write(bat + "energy_now", "25650000\n");
    tree.write(bat + "power_now", "8550000\n");
    tree.write(bat + "voltage_now", "11850000\n");
    tree.write(bat + "capacity", "50\n");
    LinuxBatterySource source{SystemRoot(tree.root())};
    BatteryRaw raw = source.read();
    EXPECT_EQ(raw.currentCapacity, 50);
    EXPECT_EQ(raw.timeToEmpty, 180);  // 25.65 Wh at 8.55 W
    EXPECT_EQ(raw.voltage, 11850);
    EXPECT_EQ(raw.amperage, -721);  // 8.55 W at 11.85 V
    // The unit is mWh here, not mAh. Health is unaffected because it is a ratio: 51300 / 57000 =
    // 0.9.
    EXPECT_EQ(raw.fullChargeCapacity, 51300);
    EXPECT_EQ(raw.designCapacity, 57000);
    EXPECT_FLOAT_EQ(*BatteryCalculator::status(raw).health, 0.9f);

    // Without `capacity` the charge is energy now over energy when full.
    std::filesystem::remove(tree.root() + bat + "capacity");
    raw = source.read();
    // Both numbers stay in the files' own µWh, unscaled, as only their ratio counts: 25,650,000 /
    // 51,300,000 = 0.5.
    EXPECT_EQ(raw.currentCapacity, 25650000);
    EXPECT_EQ(raw.maxCapacity, 51300000);
    EXPECT_FLOAT_EQ(BatteryCalculator::status(raw).charge, 0.5f);
}

TEST(LinuxBatterySourceTests, TheSMCBatteryGivesItsOwnTimeAndTemperature) {
    LinuxBatterySource source{SystemRoot(fixture("asahi-m1"))};
    const BatteryRaw raw = source.read();
    EXPECT_TRUE(raw.isPresent);
    EXPECT_EQ(raw.onACPower, true);
    EXPECT_EQ(raw.isCharging, true);
    EXPECT_EQ(raw.timeToFull, 45);  // 2700 s
    EXPECT_EQ(raw.timeToEmpty, 0);  // as the driver says; no time while charging
    EXPECT_EQ(raw.amperage, 2100);
    EXPECT_EQ(raw.gasGaugeCelsius, 31.2);
    // Charge capacities, not the energy ones this driver derives.
    EXPECT_EQ(raw.fullChargeCapacity, 4100);
    EXPECT_EQ(raw.designCapacity, 4382);
    // With timeToEmpty at 0 and timeToFull at 45, the minutes must come from the field that fits
    // the charging state.
    const BatteryStatus status = BatteryCalculator::status(raw);
    EXPECT_EQ(status.state, BatteryState::charging);
    EXPECT_EQ(status.minutesRemaining, 45);
    EXPECT_FLOAT_EQ(*status.batteryWatts, 26.46f);
    EXPECT_EQ(status.temperatureCelsius, 31.2);
}

TEST(LinuxBatterySourceTests, NoInternalBatteryIsNoBattery) {
    struct Case {
        const char* machine;
        bool present;
    };
    // The AMD desktop has only a wireless mouse's battery (scope "Device");
    // the container has an empty power_supply class.
    const Case cases[] = {
        {"laptop", true}, {"asahi-m1", true}, {"amd-desktop", false}, {"container", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // Presence and provider are checked against the same tree because they must agree: a
        // machine reported as having no battery must also refuse to give a sample.
        EXPECT_EQ(BatteryPresence::isPresent(SystemRoot(fixture(c.machine))), c.present);
        BatteryProvider provider(
            std::make_unique<LinuxBatterySource>(SystemRoot(fixture(c.machine))));
        if (c.present) {
            EXPECT_NO_THROW(provider.sample());
            continue;
        }
        // Caught by hand because the error's value is compared too. ADD_FAILURE does not throw, so
        // it marks the case as failed when sample() returns normally.
        try {
            provider.sample();
            ADD_FAILURE() << "a sample without a battery";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable("No battery"));
        }
    }
    // A root that does not exist answers false rather than throwing.
    EXPECT_FALSE(BatteryPresence::isPresent(SystemRoot("/nonexistent")));
}

TEST(LinuxBatterySourceTests, ARemovedBatteryGivesWayToOneThatIsThere) {
    TempTree tree(fixture("laptop"));
    tree.write(std::string(laptopBattery) + "present", "0\n");
    EXPECT_FALSE(BatteryPresence::isPresent(SystemRoot(tree.root())));
    // The same source is kept across the swap. Its second read comes moments after the first, well
    // inside the 600 s for which a cycle count is otherwise held.
    LinuxBatterySource source{SystemRoot(tree.root())};
    EXPECT_FALSE(source.read().isPresent);

    const std::string bat1 = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:01/power_supply/BAT1/";
    tree.write(bat1 + "type", "Battery\n");
    tree.write(bat1 + "present", "1\n");
    tree.write(bat1 + "status", "Discharging\n");
    tree.write(bat1 + "capacity", "33\n");
    tree.write(bat1 + "cycle_count", "9\n");
    // The target is relative, so it resolves inside the temporary tree: two levels up from
    // /sys/class/power_supply is that tree's own /sys.
    tree.link("/sys/class/power_supply/BAT1",
              "../../devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:01/power_supply/BAT1");
    EXPECT_TRUE(BatteryPresence::isPresent(SystemRoot(tree.root())));
    const BatteryRaw raw = source.read();
    EXPECT_TRUE(raw.isPresent);
    EXPECT_EQ(raw.currentCapacity, 33);
    EXPECT_EQ(raw.cycleCount, 9);  // the other battery's details at once
}

// The steps form a timeline from the first read: at 59 s nothing slow is due, at 60 s the
// temperature is, at 599 s the cycle count is still held, and at 600 s it is refreshed.
TEST(LinuxBatterySourceTests, SlowDetailsFollowTheirSchedulesAndPowerChanges) {
    TempTree tree(fixture("laptop"));
    const std::string bat = laptopBattery;
    tree.write(bat + "temp", "300\n");
    ManualClock clock;
    LinuxBatterySource source(SystemRoot(tree.root()), clock.function());
    BatteryRaw raw = source.read();
    EXPECT_EQ(raw.cycleCount, 127);
    EXPECT_EQ(raw.gasGaugeCelsius, 30.0);

    // The files change together, so an old value in a later read can only have been held by the
    // source.
    tree.write(bat + "cycle_count", "128\n");
    tree.write(bat + "temp", "310\n");
    tree.write(bat + "charge_now", "2100000\n");
    clock.now += 59 * second;
    raw = source.read();
    EXPECT_EQ(raw.cycleCount, 127);
    EXPECT_EQ(raw.gasGaugeCelsius, 30.0);
    // 2,100,000 µAh at 1,215,000 µA is 103.7 minutes, rounded to the nearest.
    EXPECT_EQ(raw.timeToEmpty, 104);  // what changes fast is read every time

    clock.now += 1 * second;
    raw = source.read();
    EXPECT_EQ(raw.gasGaugeCelsius, 31.0);
    EXPECT_EQ(raw.cycleCount, 127);

    clock.now += 539 * second;
    EXPECT_EQ(source.read().cycleCount, 127);
    clock.now += 1 * second;
    EXPECT_EQ(source.read().cycleCount, 128);

    // Plugging in makes both due at the next read.
    tree.write(bat + "cycle_count", "129\n");
    tree.write(bat + "temp", "320\n");
    tree.write(laptopAC, "1\n");
    tree.write(bat + "status", "Charging\n");
    // One second after the cycle count was refreshed, neither schedule has run out; only the
    // change of power explains the new values.
    clock.now += 1 * second;
    raw = source.read();
    EXPECT_EQ(raw.onACPower, true);
    EXPECT_EQ(raw.cycleCount, 129);
    EXPECT_EQ(raw.gasGaugeCelsius, 32.0);

    // So does a clock that reads earlier than the last refresh.
    tree.write(bat + "cycle_count", "130\n");
    // This goes from 1601 s to 1591 s, before the last refresh. Waiting for the clock to catch up
    // would hold the old count for 610 s instead of 600.
    clock.now -= 10 * second;
    EXPECT_EQ(source.read().cycleCount, 130);
}

TEST(LinuxBatterySourceTests, ChargingOnACComputesTheTimeToFull) {
    TempTree tree(fixture("laptop"));
    const std::string bat = laptopBattery;
    tree.write(laptopAC, "1\n");
    tree.write(bat + "status", "Charging\n");
    tree.write(bat + "current_now", "1500000\n");
    LinuxBatterySource source{SystemRoot(tree.root())};
    BatteryRaw raw = source.read();
    EXPECT_EQ(raw.amperage, 1500);
    // 1,460,000 µAh missing at 1,500,000 µA.
    EXPECT_EQ(raw.timeToFull, 58);
    // A computed time fills only the direction in use, so this one is absent, unlike the 0 that
    // the SMC driver reports itself.
    EXPECT_EQ(raw.timeToEmpty, std::nullopt);
    const BatteryStatus status = BatteryCalculator::status(raw);
    EXPECT_EQ(status.state, BatteryState::charging);
    EXPECT_EQ(status.minutesRemaining, 58);

    // Full on AC; then held at 80 % ("Not charging") by a charge limit.
    tree.write(bat + "status", "Full\n");
    tree.write(bat + "current_now", "0\n");
    EXPECT_EQ(BatteryCalculator::status(source.read()).state, BatteryState::charged);
    tree.write(bat + "status", "Not charging\n");
    tree.write(bat + "capacity", "80\n");
    // On AC but neither full nor gaining charge is a state of its own, not discharging.
    EXPECT_EQ(BatteryCalculator::status(source.read()).state, BatteryState::acNotCharging);

    // Only the USB-C port online is external power too.
    tree.write(laptopAC, "0\n");
    tree.write("/sys/class/power_supply/ucsi-source-psy-USBC000:001/online", "1\n");
    // One online supply is enough, even with AC offline.
    EXPECT_EQ(source.read().onACPower, true);
}

// Where external power is known, it decides; where no supply but the
// battery answers, the battery's own status does.
TEST(LinuxBatterySourceTests, ExternalPowerFromTheSuppliesElseFromTheBatterysStatus) {
    // Empty supplies mean that no supply answered, which differs from false, where the supplies
    // are known to be offline. When the status does not settle it either, the result stays empty
    // rather than becoming a guess.
    const struct {
        const char* name;
        std::optional<bool> supplies;
        std::optional<std::string_view> status;
        std::optional<bool> onExternalPower;
    } cases[] = {
        {"an online supply, discharging", true, "Discharging", true},
        {"offline supplies, charging", false, "Charging", false},
        {"supplies, no status", true, std::nullopt, true},
        {"no supply, charging", std::nullopt, "Charging", true},
        {"no supply, full", std::nullopt, "Full", true},
        {"no supply, held by a charge limit", std::nullopt, "Not charging", true},
        {"no supply, discharging", std::nullopt, "Discharging", false},
        {"no supply, unknown", std::nullopt, "Unknown", std::nullopt},
        {"no supply, no status", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinuxBatterySource::onExternalPower(c.supplies, c.status), c.onExternalPower);
    }
}

// A laptop whose power_supply class lists the battery alone: charging reads
// as charging, with its time to full.
TEST(LinuxBatterySourceTests, ABatteryWithNoExternalSupplyListedIsReadByItsStatus) {
    TempTree tree(fixture("laptop"));
    const std::string bat = laptopBattery;
    for (const char* supply : {"AC", "ucsi-source-psy-USBC000:001"}) {
        // remove() takes away a link itself, not the device directory behind it; on a directory
        // that is not empty it would throw.
        std::filesystem::remove(tree.root() + "/sys/class/power_supply/" + supply);
    }
    tree.write(bat + "status", "Charging\n");
    tree.write(bat + "current_now", "1500000\n");
    LinuxBatterySource source{SystemRoot(tree.root())};
    BatteryStatus status = BatteryCalculator::status(source.read());
    EXPECT_EQ(status.state, BatteryState::charging);
    EXPECT_EQ(status.minutesRemaining, 58);  // 1,460,000 µAh missing at 1,500,000 µA

    tree.write(bat + "status", "Discharging\n");
    // current_now still holds a positive 1,500,000 µA; the status alone turns it into a discharge.
    // The 87.6 minutes round up to 88.
    status = BatteryCalculator::status(source.read());
    EXPECT_EQ(status.state, BatteryState::discharging);
    EXPECT_EQ(status.minutesRemaining, 88);  // 2,190,000 µAh at 1,500,000 µA

    tree.write(bat + "status", "Full\n");
    tree.write(bat + "capacity", "100\n");
    EXPECT_EQ(BatteryCalculator::status(source.read()).state, BatteryState::charged);
}

TEST(LinuxBatterySourceTests, CurrentSignAndComputedTimes) {
    struct Case {
        const char* name;
        const char* status;
        const char* current;  // µA
        std::optional<std::int64_t> amperage, timeToEmpty;
    };
    // While discharging, the status and not the file sets the sign: 1,215,000 and -1,215,000 µA
    // both give -1215 mA. At 20 mA the remaining 2190 mAh would last 109.5 hours, and no time is
    // given.
    const Case cases[] = {
        {"ACPI's positive discharge current", "Discharging", "1215000", -1215, 108},
        {"a driver that follows the ABI's sign", "Discharging", "-1215000", -1215, 108},
        {"a current near zero gives no time", "Discharging", "20000", -20, std::nullopt},
        {"no current gives no time", "Discharging", "0", 0, std::nullopt},
        {"charging keeps its sign", "Charging", "1500000", 1500, std::nullopt},
        {"an unknown state is left alone", "Unknown", "1215000", 1215, std::nullopt},
    };
    TempTree tree(fixture("laptop"));
    // One source reads every case, so a value left over from the case before would show.
    LinuxBatterySource source{SystemRoot(tree.root())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These values have no final newline, so the cases also show that it is optional.
        tree.write(std::string(laptopBattery) + "status", c.status);
        tree.write(std::string(laptopBattery) + "current_now", c.current);
        const BatteryRaw raw = source.read();
        EXPECT_EQ(raw.amperage, c.amperage);
        EXPECT_EQ(raw.timeToEmpty, c.timeToEmpty);
    }
}

TEST(LinuxBatterySourceTests, UnreadableOrGarbledFilesAreNoValue) {
    struct Case {
        const char* name;
        const char* text;
    };
    // A file counts only if its whole content is one integer in range. Taking just the leading
    // digits would turn "12154000mV" into a plausible 12154 mV.
    const Case cases[] = {
        {"empty", ""},
        {"text", "unknown\n"},
        {"trailing garbage", "12154000mV\n"},
        {"a plus sign", "+12154000\n"},
        {"beyond 64 bits", "99999999999999999999\n"},
        {"non-ASCII digits", "\xD9\xA1\xD9\xA2\n"},  // Arabic-Indic one, two
        {"a fraction", "12154.5\n"},
    };
    TempTree tree(fixture("laptop"));
    LinuxBatterySource source{SystemRoot(tree.root())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.write(std::string(laptopBattery) + "voltage_now", c.text);
        const BatteryRaw raw = source.read();
        EXPECT_EQ(raw.voltage, std::nullopt);
        // A bad file costs only its own field; the others still read normally.
        EXPECT_EQ(raw.amperage, -1215);
        EXPECT_EQ(raw.currentCapacity, 60);
    }

    // Errors a root-run test cannot provoke with real files.
    for (const int error : {EIO, ENODATA, EACCES, EAGAIN}) {
        SCOPED_TRACE(error);
        // The reader is the third parameter, so an empty clock is passed to reach it.
        LinuxBatterySource failing(
            SystemRoot(fixture("laptop")), {},
            failingReader(std::map<std::string, int>{{"current_now", error},
                                                                       {"capacity", error},
                                                                       {"cycle_count", error},
                                                                       {"online", error}}));
        const BatteryRaw raw = failing.read();
        EXPECT_EQ(raw.amperage, std::nullopt);
        EXPECT_EQ(raw.currentCapacity, 2190000);  // charge now over charge full instead
        // 2,190,000 / 3,650,000 is 0.6, the same charge as the fixture's capacity of 60.
        EXPECT_EQ(raw.maxCapacity, 3650000);
        EXPECT_EQ(raw.cycleCount, std::nullopt);
        // No external supply answered: the battery's "Discharging" decides.
        EXPECT_EQ(raw.onACPower, false);
        // The remaining charge is known, but without a current it cannot be turned into a time.
        EXPECT_EQ(raw.timeToEmpty, std::nullopt);
        EXPECT_EQ(raw.voltage, 12154);
    }
}

}  // namespace
}  // namespace quillmere
