/*
 * Checks how LinuxEnergyCounters turns ever-growing energy counters from sysfs into the energy
 * used between two reads. The constructor finds the zones and sorts them into domains; each read
 * then compares every counter with its previous value and fills a Reading with microjoules per
 * domain and the interval. A domain without a usable previous value gives no energy, which differs
 * from a true 0. The tests edit files in copied or newly built trees between reads, or pass
 * SysfsReader a function that makes chosen files fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "Providers/LinuxEnergyCounters.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using Domain = LinuxEnergyCounters::Domain;
const std::string fixtures = QUILLMERE_SYSTEM_FIXTURES;

const std::string laptopRAPL = "/sys/devices/virtual/powercap/intel-rapl";

TEST(LinuxEnergyCountersTests, FindsTheDomainsOfEachMachine) {
    struct Case {
        const char* machine;
        bool core, uncore, dram, psys;
    };
    // The domains are found one by one: a machine may have a core zone and nothing else. One
    // without any zone gives an empty object, not an error.
    const Case cases[] = {
        {"laptop", true, true, true, true},
        {"amd-desktop", true, false, false, false},
        {"asahi-m1", false, false, false, false},
        {"container", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        SysfsReader reader;
        const LinuxEnergyCounters counters(SystemRoot(fixtures + "/" + c.machine), reader);
        EXPECT_EQ(counters.has(Domain::core), c.core);
        EXPECT_EQ(counters.has(Domain::uncore), c.uncore);
        EXPECT_EQ(counters.has(Domain::dram), c.dram);
        EXPECT_EQ(counters.has(Domain::psys), c.psys);
        EXPECT_EQ(counters.empty(), !(c.core || c.uncore || c.dram || c.psys));
    }
}

TEST(LinuxEnergyCountersTests, TheFirstReadIsABaselineAndTheSecondTheEnergyBetween) {
    testing::TempTree tree(fixtures + "/laptop");
    SysfsReader reader;
    LinuxEnergyCounters counters(SystemRoot(tree.root()), reader);
    LinuxEnergyCounters::Reading r;
    // The counters were read, so readAny is true, but there is nothing to compare them with yet:
    // the interval is 0 and no domain has a value.
    counters.read(reader, 5'000'000'000, r);
    EXPECT_TRUE(r.readAny());
    EXPECT_EQ(r.intervalNanoseconds, 0u);
    for (const auto& energy : r.microjoules) {
        EXPECT_FALSE(energy.has_value());
    }
    tree.write(laptopRAPL + "/intel-rapl:0/intel-rapl:0:0/energy_uj", "40213823764\n");  // +2 J
    tree.write(laptopRAPL + "/intel-rapl:0/intel-rapl:0:1/energy_uj", "3121438475\n");   // +0.5 J
    tree.write(laptopRAPL + "/intel-rapl:0/intel-rapl:0:2/energy_uj", "9812093847\n");   // still
    tree.write(laptopRAPL + "/intel-rapl:1/energy_uj", "151216384756\n");                // +7 J
    // The package's MMIO twin moving changes nothing: it is not read.
    tree.write("/sys/devices/virtual/powercap/intel-rapl-mmio/intel-rapl-mmio:0/energy_uj", "1\n");
    counters.read(reader, 6'000'000'000, r);
    EXPECT_EQ(r.intervalNanoseconds, 1'000'000'000u);
    EXPECT_EQ(r[Domain::core], 2'000'000u);
    EXPECT_EQ(r[Domain::uncore], 500'000u);
    // A counter that stands still is a measured 0, not a missing value.
    EXPECT_EQ(r[Domain::dram], 0u);
    EXPECT_EQ(r[Domain::psys], 7'000'000u);
}

TEST(LinuxEnergyCountersTests, ACounterBelowItsPreviousValueWrapsOrRestarts) {
    const std::string core =
        "/sys/devices/virtual/powercap/intel-rapl/intel-rapl:0/intel-rapl:0:0/";
    struct Case {
        const char* name;
        const char* range;  // nullptr: the file is missing
        const char* before;
        const char* after;
        std::optional<std::uint64_t> energy;
    };
    // A wrapped counter used what was left up to its range plus its new value: 262143328850 -
    // 262143327850 + 500 = 1500. On the small range that is 1000 - 900 + 800 = 900. Without a
    // usable range, or with an earlier value above it, the amount cannot be known, so the counter
    // is taken as restarted and gives nothing.
    const Case cases[] = {
        {"forward", "262143328850", "1000", "4000", 3000},
        {"wrapped at the range", "262143328850", "262143327850", "500", 1500},
        {"wrapped on the AMD range", "65532610987", "65532610000", "13", 1000},
        {"wrapped on a small range", "1000", "900", "800", 900},
        {"no range known: restarted", nullptr, "262143327850", "500", std::nullopt},
        {"above its own range: restarted", "1000", "5000", "10", std::nullopt},
        {"garbage range: restarted", "lots", "262143327850", "500", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One core zone, nothing else.
        testing::TempTree tree;
        // Cutting the first four characters removes "/sys", and "../.." leads from
        // /sys/class/powercap back to it. The relative target keeps the link inside the temporary
        // tree; an absolute one would point into the host's own /sys.
        tree.link("/sys/class/powercap/intel-rapl:0:0", "../.." + core.substr(4));
        tree.write(core + "name", "core\n");
        if (c.range) {
            tree.write(core + "max_energy_range_uj", std::string(c.range) + "\n");
        }
        tree.write(core + "energy_uj", std::string(c.before) + "\n");
        SysfsReader reader;
        LinuxEnergyCounters counters(SystemRoot(tree.root()), reader);
        LinuxEnergyCounters::Reading r;
        counters.read(reader, 1, r);
        tree.write(core + "energy_uj", std::string(c.after) + "\n");
        counters.read(reader, 2, r);
        EXPECT_EQ(r[Domain::core], c.energy);
        // A restarted counter counts again from its new value.
        tree.write(core + "energy_uj", std::to_string(std::stoull(c.after) + 10) + "\n");
        counters.read(reader, 3, r);
        EXPECT_EQ(r[Domain::core], 10u);
    }
}

TEST(LinuxEnergyCountersTests, ADomainIsTheSumOverPackagesAndNeedsEveryPackage) {
    testing::TempTree tree(fixtures + "/amd-desktop");
    // A second package is added to a machine that has one, with its own core zone. Both zones then
    // belong to the same domain.
    const std::string second =
        "/sys/devices/virtual/powercap/intel-rapl/intel-rapl:1/intel-rapl:1:0";
    tree.write(second + "/name", "core\n");
    tree.write(second + "/energy_uj", "100\n");
    tree.write(second + "/max_energy_range_uj", "65532610987\n");
    tree.link("/sys/class/powercap/intel-rapl:1:0", "../.." + second.substr(4));
    // The flag is shared with the reader's function, so the test can make this one file fail and
    // recover between reads while other paths are read normally.
    auto broken = std::make_shared<bool>(false);
    SysfsReader reader([broken](const std::string& path, std::string& out) {
        if (*broken && path.find("intel-rapl:1:0/energy_uj") != std::string::npos) {
            out.clear();
            return EIO;
        }
        return SysfsReader::readFile(path, out);
    });
    LinuxEnergyCounters counters(SystemRoot(tree.root()), reader);
    LinuxEnergyCounters::Reading r;
    counters.read(reader, 1, r);
    tree.write("/sys/devices/virtual/powercap/intel-rapl/intel-rapl:0/intel-rapl:0:0/energy_uj",
               "8123847661\n");
    tree.write(second + "/energy_uj", "150\n");
    counters.read(reader, 2, r);
    // The second package adds 150 - 100 = 50, and the first supplies the other 100.
    EXPECT_EQ(r[Domain::core], 150u);
    // One package unreadable: the sum would be too small, so there is none.
    *broken = true;
    counters.read(reader, 3, r);
    // The first package was still read, so readAny stays true although the domain has no value.
    EXPECT_TRUE(r.readAny());
    EXPECT_EQ(r[Domain::core], std::nullopt);
    // Readable again: that package needs a new baseline first.
    *broken = false;
    // The failed read dropped the second package's previous value, so this read only sets it
    // again. The next one compares unchanged files and gives 0.
    counters.read(reader, 4, r);
    EXPECT_EQ(r[Domain::core], std::nullopt);
    counters.read(reader, 5, r);
    EXPECT_EQ(r[Domain::core], 0u);
}

TEST(LinuxEnergyCountersTests, CountersOnlyRootMayReadGiveNothing) {
    for (const int error : {EACCES, EIO, ENODATA}) {
        SCOPED_TRACE(error);
        SysfsReader reader([error](const std::string& path, std::string& out) {
            if (path.ends_with("/energy_uj")) {
                out.clear();
                return error;
            }
            return SysfsReader::readFile(path, out);
        });
        LinuxEnergyCounters counters(SystemRoot(fixtures + "/laptop"), reader);
        // The zone is still found, because discovery does not need the energy value. Whether a
        // domain exists and whether it can be read are separate questions.
        EXPECT_TRUE(counters.has(Domain::core));
        LinuxEnergyCounters::Reading r;
        // Two reads are needed: the first gives no energy even with readable counters, so only the
        // second shows that the failure leaves no value behind.
        for (const std::uint64_t now : {1u, 2u}) {
            counters.read(reader, now, r);
            EXPECT_FALSE(r.readAny());
            for (const auto& energy : r.microjoules) {
                EXPECT_FALSE(energy.has_value());
            }
        }
    }
}

TEST(LinuxEnergyCountersTests, ADiscreteIntelGPUGivesTheGPUEnergyWhenNoUncoreZoneDoes) {
    testing::TempTree tree(fixtures + "/amd-desktop");
    // An Arc card replaces the Radeon: xe, with its energy on its hwmon.
    const std::string device = "/sys/devices/pci0000:00/0000:00:03.1/0000:0c:00.0";
    // The old driver link has to go first, because a symbolic link cannot be created where one
    // already exists.
    std::filesystem::remove(tree.root() + device + "/driver");
    tree.link(device + "/driver", "../../../../bus/pci/drivers/xe");
    tree.write(device + "/hwmon/hwmon3/name", "xe\n");
    tree.write(device + "/hwmon/hwmon3/energy1_input", "1000000\n");
    SysfsReader reader;
    LinuxEnergyCounters counters(SystemRoot(tree.root()), reader);
    // This machine has no uncore zone of its own, so the domain can only come from the card's
    // hwmon counter.
    ASSERT_TRUE(counters.has(Domain::uncore));
    LinuxEnergyCounters::Reading r;
    counters.read(reader, 1, r);
    tree.write(device + "/hwmon/hwmon3/energy1_input", "1250000\n");
    counters.read(reader, 2, r);
    // 1250000 - 1000000 = 250000; the hwmon value is in microjoules like the powercap ones, so it
    // needs no conversion.
    EXPECT_EQ(r[Domain::uncore], 250000u);
    // Its hwmon counter has no known range: going back is a restart.
    tree.write(device + "/hwmon/hwmon3/energy1_input", "10\n");
    counters.read(reader, 3, r);
    EXPECT_EQ(r[Domain::uncore], std::nullopt);
}

// The recorded files do not change, so the second read gives 0. After the reset the same files
// give no value and an interval of 0, just as on a first read, so energy from before the reset is
// never reported after it.
TEST(LinuxEnergyCountersTests, ResetMakesTheNextReadABaseline) {
    SysfsReader reader;
    LinuxEnergyCounters counters(SystemRoot(fixtures + "/laptop"), reader);
    LinuxEnergyCounters::Reading r;
    counters.read(reader, 1, r);
    counters.read(reader, 2, r);
    EXPECT_EQ(r[Domain::core], 0u);
    counters.reset();
    counters.read(reader, 3, r);
    EXPECT_EQ(r.intervalNanoseconds, 0u);
    EXPECT_EQ(r[Domain::core], std::nullopt);
}

}  // namespace
}  // namespace quillmere
