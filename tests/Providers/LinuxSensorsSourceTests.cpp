#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "Core/MetricError.h"
#include "Platform/Utf8.h"
#include "Providers/Chip.h"
#include "Providers/ChipMap.h"
#include "Providers/LinuxSensorsSource.h"
#include "Providers/SensorsProvider.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using testing::TempTree;
using Group = TemperatureGroup;
using SMC = decltype(SensorsRaw::smc);
using HID = decltype(SensorsRaw::hid);

std::string fixture(const char* machine) {
    return std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine;
}

// The M1's profile keys, as the live provider reads them.
std::vector<std::string> m1Keys() {
    std::vector<std::string> keys;
    for (const auto& [group, list] :
         ChipMap::profile(Chip::fromBrandString("Apple M1"))->temperatureKeys) {
        for (const SMCKey key : list) {
            keys.push_back(key.description());
        }
    }
    return keys;
}

// Fails reads of files whose path ends with one of `names`.
class FailingReader {
public:
    FailingReader(std::set<std::string> names, int error)
        : names_(std::move(names)), error_(error) {}
    bool failing = true;

    // A reader that consults this switch on every read; the switch must
    // outlive it.
    std::unique_ptr<SysfsReader> reader() {
        return std::make_unique<SysfsReader>([this](const std::string& path, std::string& out) {
            for (const auto& name : names_) {
                if (failing && path.size() >= name.size() &&
                    path.compare(path.size() - name.size(), name.size(), name) == 0) {
                    out.clear();
                    return error_;
                }
            }
            return SysfsReader::readFile(path, out);
        });
    }

private:
    std::set<std::string> names_;
    int error_;
};

TEST(LinuxSensorsSourceTests, IntelLaptopPackageDriveAndFan) {
    LinuxSensorsSource source(SystemRoot(fixture("laptop")), m1Keys());
    const SensorsRaw& raw = source.read();
    EXPECT_EQ(raw.smc, (SMC{{"FNum", 1}, {"F0Ac", 2650}}));  // the ThinkPad fan gives no limits
    EXPECT_EQ(raw.hid, (HID{{"PMU tdie coretemp/Package id 0", {52}},
                            {"NAND nvme/Composite", {38.85}}}));  // ACPI's battery has no temp
}

TEST(LinuxSensorsSourceTests, AMDDesktopTctlSuperIOAndGPUFans) {
    LinuxSensorsSource source{SystemRoot(fixture("amd-desktop"))};
    const SensorsRaw& raw = source.read();
    // nct6798's two fans (one stopped, one with only an alarm minimum), then
    // amdgpu's at zero-rpm idle with real limits.
    EXPECT_EQ(
        raw.smc,
        (SMC{{"FNum", 3}, {"F0Ac", 0}, {"F1Ac", 1130}, {"F2Ac", 0}, {"F2Mn", 0}, {"F2Mx", 3300}}));
    // k10temp without "Tdie" reports the control temperature.
    EXPECT_EQ(raw.hid, (HID{{"PMU tdie k10temp/Tctl", {45.25}}, {"NAND nvme/Composite", {41.85}}}));
}

TEST(LinuxSensorsSourceTests, Zen1ReportsTheDieNotTheOffsetControlTemperature) {
    // A Ryzen 7 1800X: Tctl reads 20 °C above the die so fans spin up early.
    LinuxSensorsSource source{SystemRoot(fixture("zen1-desktop"))};
    EXPECT_EQ(source.read().hid, (HID{{"PMU tdie k10temp/Tdie", {50.5}}}));
}

TEST(LinuxSensorsSourceTests, AppleSiliconKeysFromTheDevicetree) {
    LinuxSensorsSource source(SystemRoot(fixture("asahi-m1")), m1Keys());
    const SensorsRaw& raw = source.read();
    // Only the profile's keys are read; TB0T, TCHP, TW0P belong to no group.
    EXPECT_EQ(raw.smc, (SMC{{"Tp01", 45.25},
                            {"Tp05", 47.75},
                            {"Tp09", 41},
                            {"Tg05", 40.25},
                            {"FNum", 1},
                            {"F0Ac", 1350},
                            {"F0Mn", 1200},
                            {"F0Mx", 7200}}));
    // SMC temperatures are read, so no "PMU tdie" service is.
    EXPECT_EQ(raw.hid, (HID{{"NAND macsmc_hwmon/NAND Flash Temperature", {33.75}},
                            {"gas gauge battery macsmc-battery/temp", {31.2}}}));

    // Without a profile no key is read, and the missing SMC temperatures do
    // not bring in a package temperature the machine does not have.
    LinuxSensorsSource noProfile{SystemRoot(fixture("asahi-m1"))};
    EXPECT_EQ(noProfile.read().smc.count("Tp01"), 0u);
    EXPECT_EQ(noProfile.read().hid.size(), 2u);
}

TEST(LinuxSensorsSourceTests, TheM1ProviderSummarisesEachGroup) {
    const Chip m1 = Chip::fromBrandString("Apple M1");
    const ChipProfile* profile = ChipMap::profile(m1);
    SensorsProvider provider(
        std::make_unique<LinuxSensorsSource>(SystemRoot(fixture("asahi-m1")), m1Keys()), profile,
        profile->isVerified(m1));
    const SensorsSample s = provider.sample();
    const std::vector<TemperatureSummary> expected = {
        {Group::cpuPerformance, 46.5, 47.75, 2}, {Group::cpuEfficiency, 41, 41, 1},
        {Group::gpu, 40.25, 40.25, 1},           {Group::storage, 33.75, 33.75, 1},
        {Group::battery, 31.2, 31.2, 1},
    };
    EXPECT_EQ(s.temperatures, expected);
    EXPECT_EQ(s.fans, (std::vector<FanReading>{{0, 1350, 1200, 7200}}));
    EXPECT_FALSE(s.isVerifiedChip);
    EXPECT_EQ(s.hottest()->group, Group::cpuPerformance);
}

// An x86 machine has no chip profile: its package sensor (coretemp
// "Package id 0", k10temp "Tctl" or "Tdie") is the CPU package and is titled
// so, and no sensor map exists to be unverified. Apple silicon's SoC die
// stays the SoC die.
TEST(LinuxSensorsSourceTests, TheKernelsPackageSensorIsTheCPUPackage) {
    for (const char* machine : {"laptop", "amd-desktop", "zen1-desktop"}) {
        SCOPED_TRACE(machine);
        SensorsProvider provider(std::make_unique<LinuxSensorsSource>(SystemRoot(fixture(machine))),
                                 nullptr, false);
        const SensorsSample s = provider.sample();
        ASSERT_TRUE(s.summary(Group::soc));
        EXPECT_EQ(s.groupTitle(Group::soc), "CPU Package");
        EXPECT_EQ(s.groupTitle(Group::storage), "Storage");
        EXPECT_FALSE(s.hasUnverifiedSensorMap());
    }
    const Chip m1 = Chip::fromBrandString("Apple M1");
    SensorsProvider asahi(
        std::make_unique<LinuxSensorsSource>(SystemRoot(fixture("asahi-m1")), m1Keys()),
        ChipMap::profile(m1), false);
    const SensorsSample s = asahi.sample();
    EXPECT_EQ(s.groupTitle(Group::soc), "SoC Die");
    EXPECT_TRUE(s.hasUnverifiedSensorMap());
}

TEST(LinuxSensorsSourceTests, NoHwmonAndNoBatteryIsNotAvailable) {
    for (const char* root : {"container", "/nonexistent"}) {
        SCOPED_TRACE(root);
        SensorsProvider provider(std::make_unique<LinuxSensorsSource>(SystemRoot(
                                     root[0] == '/' ? std::string(root) : fixture(root))),
                                 nullptr, false);
        try {
            provider.sample();
            ADD_FAILURE() << "a sample without sensors";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable(
                                 "Temperature and fan sensors are not available on this computer"));
        }
    }
}

TEST(LinuxSensorsSourceTests, AValueThatStopsReadingDropsOutAndComesBack) {
    for (const int error : {EIO, ENODATA, EACCES, EAGAIN}) {
        SCOPED_TRACE(error);
        FailingReader failing(
            std::set<std::string>{"hwmon0/temp5_input", "hwmon0/fan1_input", "battery/temp"},
            error);
        failing.failing = false;
        LinuxSensorsSource source(SystemRoot(fixture("asahi-m1")), m1Keys(), failing.reader());
        EXPECT_EQ(source.read().smc.count("Tp01"), 1u);
        failing.failing = true;
        const SensorsRaw& raw = source.read();
        EXPECT_EQ(raw.smc.count("Tp01"), 0u);
        EXPECT_EQ(raw.smc.count("F0Ac"), 0u);
        EXPECT_EQ(raw.smc.at("F0Mx"), 7200);  // limits were read once and stay known
        EXPECT_EQ(raw.hid.count("gas gauge battery macsmc-battery/temp"), 0u);
        EXPECT_EQ(raw.smc.at("Tp05"), 47.75);
        failing.failing = false;
        EXPECT_EQ(source.read().smc.at("Tp01"), 45.25);
    }
}

TEST(LinuxSensorsSourceTests, GarbledValuesAreNoValue) {
    TempTree tree(fixture("laptop"));
    const std::string package = "/sys/class/hwmon/hwmon4/temp1_input";
    LinuxSensorsSource source(SystemRoot(tree.root()), {});
    for (const char* text :
         {"", "hot\n", "52000 m\n", "1e5\n", "99999999999999999999\n", "\xD9\xA5\xD9\xA2\n"}) {
        SCOPED_TRACE(Utf8::repaired(text));
        tree.write(package, text);
        EXPECT_EQ(source.read().hid.count("PMU tdie coretemp/Package id 0"), 0u);
    }
    // A reading no machine survives is read, and left out by the calculator.
    tree.write(package, "300000\n");
    tree.write("/sys/class/hwmon/hwmon3/fan1_input", "90000\n");
    tree.write("/sys/class/hwmon/hwmon2/temp1_input", "-273150\n");
    SensorsProvider provider(std::make_unique<LinuxSensorsSource>(SystemRoot(tree.root())), nullptr,
                             false);
    try {
        provider.sample();
        ADD_FAILURE() << "impossible readings were shown";
    } catch (const MetricError& error) {
        EXPECT_EQ(error, MetricError::unavailable(
                             "No temperature or fan sensors were found on this computer"));
    }
}

TEST(LinuxSensorsSourceTests, OrderLabelsAndLimits) {
    TempTree tree(fixture("asahi-m1"));
    const std::string node = "/sys/firmware/devicetree/base/soc/smc@23e400000/hwmon/";
    // A second node claiming the label of Tp01 makes the label ambiguous.
    tree.write(node + "temperature-Tp0D/label", std::string("P-core 1 Temp\0", 14));
    tree.write(node + "temperature-Tp0D/apple,key-id", std::string("Tp0D\0", 5));
    // A label that is not valid UTF-8, for a key that is not four characters.
    tree.write(node + "temperature-bad/label", "Odd \xff label");
    tree.write(node + "temperature-bad/apple,key-id", "TOOLONG");
    // hwmon10 sorts after hwmon2, by number: its fan is F2, the other F1.
    const std::string hwmon2 = "/sys/devices/platform/fan2/hwmon/hwmon2/";
    tree.write(hwmon2 + "name", "pwmfan\n");
    tree.write(hwmon2 + "fan1_input", "800\n");
    tree.write(hwmon2 + "fan1_min", "900\n");  // min above max: no limits
    tree.write(hwmon2 + "fan1_max", "100\n");
    tree.link("/sys/class/hwmon/hwmon2", "../../devices/platform/fan2/hwmon/hwmon2");
    const std::string hwmon10 = "/sys/devices/platform/fan10/hwmon/hwmon10/";
    tree.write(hwmon10 + "name", "gpio_fan\n");
    tree.write(hwmon10 + "fan1_input", "500\n");
    tree.link("/sys/class/hwmon/hwmon10", "../../devices/platform/fan10/hwmon/hwmon10");

    LinuxSensorsSource source(SystemRoot(tree.root()), m1Keys());
    const SensorsRaw& raw = source.read();
    EXPECT_EQ(raw.smc.count("Tp01"), 0u);
    EXPECT_EQ(raw.smc.count("Tp0D"), 0u);
    EXPECT_EQ(raw.smc.at("Tp05"), 47.75);
    EXPECT_EQ(raw.smc.at("FNum"), 3);
    EXPECT_EQ(raw.smc.at("F1Ac"), 800);
    EXPECT_EQ(raw.smc.at("F2Ac"), 500);
    EXPECT_EQ(raw.smc.count("F1Mn"), 0u);
}

TEST(LinuxSensorsSourceTests, ServiceNamesAreRepairedAndFansCappedAtTen) {
    TempTree tree(fixture("laptop"));
    tree.write("/sys/class/hwmon/hwmon4/temp1_label", "Package id 0\xC3\n");
    const std::string fans = "/sys/devices/platform/manyfans/hwmon/hwmon7/";
    tree.write(fans + "name", "manyfans\n");
    for (int i = 1; i <= 12; ++i) {
        tree.write(fans + "fan" + std::to_string(i) + "_input", std::to_string(1000 + i));
    }
    tree.link("/sys/class/hwmon/hwmon7", "../../devices/platform/manyfans/hwmon/hwmon7");
    LinuxSensorsSource source{SystemRoot(tree.root())};
    const SensorsRaw& raw = source.read();
    ASSERT_EQ(raw.hid.count("PMU tdie coretemp/Package id 0\xEF\xBF\xBD"), 1u);
    for (const auto& [name, values] : raw.hid) {
        EXPECT_TRUE(Utf8::isValid(name));
    }
    // The ThinkPad fan, then the first nine of the twelve.
    EXPECT_EQ(raw.smc.at("FNum"), 10);
    EXPECT_EQ(raw.smc.at("F9Ac"), 1009);
    EXPECT_EQ(raw.smc.count("F10Ac"), 0u);
}

TEST(LinuxSensorsSourceTests, MatchingIndices) {
    const std::vector<std::string> names = {"NAND a", "PMU tdie x", "NAND b", "PMU tdie y",
                                            "PMU tdie z"};
    struct Case {
        const char* prefix;
        std::size_t limit;
        std::vector<std::size_t> indices;
    };
    const Case cases[] = {
        {"NAND", 1, {0}},    {"PMU tdie", 2, {1, 3}},  {"gas gauge battery", 1, {}},
        {"PMU tdie", 0, {}}, {"", 9, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(LinuxSensorsSource::matchingIndices(c.prefix, c.limit, names), c.indices);
    }
}

}  // namespace
}  // namespace quillmere
