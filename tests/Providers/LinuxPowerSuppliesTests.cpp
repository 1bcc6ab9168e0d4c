/*
 * Checks which supply, if any, counts as the machine's own battery. Small builders make
 * LinuxPowerSupply values in memory and a table passes them to
 * LinuxPowerSupplies::internalBattery(), so no files are involved. The first present battery by
 * name wins; if none is present, a removed one is still returned, marked as such.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Providers/LinuxPowerSupplies.h"

namespace quillmere {

// GoogleTest finds this by argument-dependent lookup in Battery's namespace. Inside the unnamed
// namespace below it would not be found, and failures would not show the name.
void PrintTo(const LinuxPowerSupplies::Battery& battery, std::ostream* out) {
    *out << battery.name << (battery.isPresent ? " (present)" : " (removed)");
}

namespace {

using Battery = LinuxPowerSupplies::Battery;

// An empty present stands for a supply without that file, which counts as present; 0 means
// removed.
LinuxPowerSupply battery(std::string name, std::optional<std::int64_t> present = 1) {
    return {std::move(name), "Battery", false, present, std::nullopt};
}

// The type is the same as an internal battery's, so only the flag set to true keeps it from being
// chosen.
LinuxPowerSupply peripheral(std::string name) {
    return {std::move(name), "Battery", true, std::nullopt, std::nullopt};
}

LinuxPowerSupply mains(std::string name) {
    return {std::move(name), "Mains", false, std::nullopt, 1};
}

TEST(LinuxPowerSuppliesTests, TheInternalBatteryIsTheFirstThatIsThere) {
    struct Case {
        const char* name;
        std::vector<LinuxPowerSupply> supplies;
        std::optional<Battery> battery;
    };
    const Case cases[] = {
        {"no supplies", {}, std::nullopt},
        {"only a mouse's battery", {peripheral("hidpp_battery_0")}, std::nullopt},
        {"only external power", {mains("AC")}, std::nullopt},
        {"a supply of no readable type", {{"odd", "", false, 1, std::nullopt}}, std::nullopt},
        {"one battery", {mains("AC"), battery("BAT0")}, Battery{"BAT0", true}},
        // Directory order is no order: the name decides.
        {"two batteries", {battery("BAT1"), battery("BAT0")}, Battery{"BAT0", true}},
        {"the first removed", {battery("BAT0", 0), battery("BAT1")}, Battery{"BAT1", true}},
        {"all removed", {battery("BAT1", 0), battery("BAT0", 0)}, Battery{"BAT0", false}},
        {"no present file",
         {battery("macsmc-battery", std::nullopt)},
         Battery{"macsmc-battery", true}},
        // A peripheral sorting first is never the machine's battery.
        {"a peripheral before a removed battery",
         {peripheral("BAT"), battery("BAT0", 0)},
         Battery{"BAT0", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinuxPowerSupplies::internalBattery(c.supplies), c.battery);
    }
}

}  // namespace
}  // namespace quillmere
