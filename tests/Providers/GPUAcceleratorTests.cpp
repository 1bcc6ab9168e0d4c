/*
 * Checks the GPU figures that a driver publishes: turning named entries into
 * GPUAcceleratorStatistics, choosing the utilization of a GPUSample, choosing a DRM card, and
 * LinuxGPUAcceleratorSource, which reads from the chosen card. The source's tests revolve around
 * the card it holds between calls. Later reads reuse it, a suspended card or a failing busy file
 * makes the source drop it, and a new search then has to wait for searchInterval. A hand-moved
 * clock and the searches() count make those steps visible without real waiting.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <string>

#include "Core/MetricError.h"
#include "Platform/RecordingSinks.h"
#include "Providers/GPUAcceleratorStatistics.h"
#include "Providers/GPUSample.h"
#include "Providers/LinuxDRMCard.h"
#include "Providers/LinuxGPUAcceleratorSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using Stats = GPUAcceleratorStatistics;
using Entry = GPUAcceleratorStatistics::Entry;

const std::string fixtures = QUILLMERE_SYSTEM_FIXTURES;

TEST(GPUAcceleratorStatisticsTests, ReadsTheThreeKeysAsNumbersOnly) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // One value is tried under the utilization key and under both memory keys, because the same
    // number can be usable for one and not for the other.
    struct Case {
        const char* name;
        Stats::Value value;
        std::optional<double> utilization;
        std::optional<std::uint64_t> memory;
    };
    // Utilization is a percentage turned into a fraction and held between 0 and 1: 42 gives 0.42,
    // 250 gives 1 and -3 gives 0. Memory is a whole number of bytes: 1.9 gives 1, while -0.5 gives
    // nothing although truncation alone would make it 0. 2^64 is one more than std::uint64_t can
    // hold, so it is full utilization but no memory. The largest unsigned integer stays exact only
    // if it never passes through a double, which would round it up to 2^64.
    const Case cases[] = {
        {"integer percent", std::int64_t{42}, 0.42, 42},
        {"above 100 is full", 250.0, 1.0, 250},
        {"negative is idle, not memory", -3.0, 0.0, std::nullopt},
        {"negative integer", std::int64_t{-3}, 0.0, std::nullopt},
        {"fractions truncate toward zero", 1.9, 0.019, 1},
        {"just below zero is no memory", -0.5, 0.0, std::nullopt},
        {"not a number", nan, std::nullopt, std::nullopt},
        {"infinite", inf, std::nullopt, std::nullopt},
        {"2^64 does not fit", 18446744073709551616.0, 1.0, std::nullopt},
        {"largest unsigned integer is exact", std::numeric_limits<std::uint64_t>::max(), 1.0,
         std::numeric_limits<std::uint64_t>::max()},
        {"a boolean is no number", true, std::nullopt, std::nullopt},
        {"text is no number", Stats::Other{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry utilization[] = {{"Device Utilization %", c.value}};
        const auto u = Stats::fromPerformanceStatistics(utilization);
        // When no key is usable the whole result is empty, so the expectation falls on u itself
        // and not on a field within it.
        if (c.utilization) {
            ASSERT_TRUE(u.has_value());
            EXPECT_NEAR(*u->deviceUtilization, *c.utilization, 1e-12);
        } else {
            EXPECT_FALSE(u.has_value());
        }
        const Entry memory[] = {{"In use system memory", c.value},
                                {"Alloc system memory", c.value}};
        const auto m = Stats::fromPerformanceStatistics(memory);
        // An empty m and an m without this field both count as no memory here.
        EXPECT_EQ(m ? m->memoryInUse : std::nullopt, c.memory);
        EXPECT_EQ(m ? m->memoryAllocated : std::nullopt, c.memory);
    }
}

TEST(GPUAcceleratorStatisticsTests, OneUsableKeyIsEnoughAndOthersAreIgnored) {
    // The boolean spoils its own key and nothing else: 4096 alone still makes a result. The
    // renderer's percentage must not step in for the missing device utilization.
    const Entry entries[] = {{"Device Utilization %", true},
                             {"Renderer Utilization %", 50.0},
                             {"In use system memory", std::uint64_t{4096}}};
    const auto s = Stats::fromPerformanceStatistics(entries);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, (Stats{std::nullopt, 4096, std::nullopt}));
    // Entries under unknown keys count the same as no entries.
    const Entry none[] = {{"Renderer Utilization %", 50.0}};
    EXPECT_FALSE(Stats::fromPerformanceStatistics(none).has_value());
    EXPECT_FALSE(Stats::fromPerformanceStatistics({}).has_value());
}

TEST(GPUSampleTests, UtilizationPrefersTheResidency) {
    // fromAccelerator sets no residency, so utilization() first answers with the driver's 0.9.
    // Once a residency is there it wins, even though 0.4 is the lower figure. With neither, the
    // answer is no value, not zero.
    GPUSample s = GPUSample::fromAccelerator(Stats{0.9, std::nullopt, std::nullopt});
    EXPECT_EQ(s.utilization(), 0.9);
    EXPECT_FALSE(s.activeResidency.has_value());
    s.activeResidency = 0.4;
    EXPECT_EQ(s.utilization(), 0.4);
    EXPECT_EQ(GPUSample{}.utilization(), std::nullopt);
    EXPECT_EQ(GPUSample::fromAccelerator(Stats{}).utilization(), std::nullopt);
}

// A card directory in a scratch tree: cardN, its device and driver link.
void card(const testing::TempTree& tree, int number, const std::string& driver,
          std::optional<int> bootVGA = std::nullopt) {
    // The number becomes one digit of the PCI address, so card 1 sits at 0000:01:00.0; numbers
    // above 9 would give a malformed address.
    const std::string device = "/sys/devices/pci0000:00/0000:0" + std::to_string(number) + ":00.0";
    // The links are relative, as in sysfs, so they resolve inside the scratch tree wherever it
    // lies.
    tree.link("/sys/class/drm/card" + std::to_string(number),
              "../../devices/pci0000:00/0000:0" + std::to_string(number) + ":00.0/drm/card" +
                  std::to_string(number));
    tree.link(device + "/drm/card" + std::to_string(number) + "/device",
              "../../../0000:0" + std::to_string(number) + ":00.0");
    // The last part of the link's target is the driver's name, which is how sysfs tells the driver
    // bound to a device.
    tree.link(device + "/driver", "../../../bus/pci/drivers/" + driver);
    // Without a value the file is not created at all, which is a different situation from a
    // boot_vga of 0.
    if (bootVGA) {
        tree.write(device + "/boot_vga", std::to_string(*bootVGA) + "\n");
    }
}

TEST(LinuxDRMCardTests, TheBootCardWinsElseTheLowestCardWeRead) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, std::string, std::optional<int>>> cards;
        std::optional<int> selected;
    };
    // In the second case card 2 is made first, so the lowest number must win and not the first one
    // found. In the third, card 0 is the boot card but has a driver we do not read; neither of the
    // others is a boot card, so the choice falls to the lower of 1 and 2.
    const Case cases[] = {
        {"the boot card", {{0, "i915", 0}, {1, "amdgpu", 1}}, 1},
        {"no boot card: the lowest", {{2, "amdgpu", 0}, {1, "xe", std::nullopt}}, 1},
        {"a boot card we cannot read does not count",
         {{0, "nouveau", 1}, {1, "amdgpu", 0}, {2, "i915", 0}},
         1},
        {"only other drivers", {{0, "simpledrm", 1}, {1, "asahi", 0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps the cards of one case out of the next.
        testing::TempTree tree;
        for (const auto& [number, driver, boot] : c.cards) {
            card(tree, number, driver, boot);
        }
        SysfsReader reader;
        const auto selected = LinuxDRMCard::select(SystemRoot(tree.root()), reader);
        EXPECT_EQ(selected ? std::optional<int>(selected->number) : std::nullopt, c.selected);
    }
}

TEST(LinuxDRMCardTests, ConnectorsAndRenderNodesAreNoCards) {
    SysfsReader reader;
    const auto laptop = LinuxDRMCard::select(SystemRoot(fixtures + "/laptop"), reader);
    ASSERT_TRUE(laptop.has_value());
    EXPECT_EQ(laptop->number, 0);
    EXPECT_EQ(laptop->driver, LinuxDRMCard::Driver::i915);
    // The path keeps the /sys/class/drm form and is not resolved to the device directory behind
    // the link.
    EXPECT_EQ(laptop->path, fixtures + "/laptop/sys/class/drm/card0");
    const auto desktop = LinuxDRMCard::select(SystemRoot(fixtures + "/amd-desktop"), reader);
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(desktop->number, 1);
    EXPECT_EQ(desktop->driver, LinuxDRMCard::Driver::amdgpu);
    EXPECT_FALSE(LinuxDRMCard::select(SystemRoot(fixtures + "/asahi-m1"), reader).has_value());
    EXPECT_FALSE(LinuxDRMCard::select(SystemRoot(fixtures + "/container"), reader).has_value());
}

// A clock the test moves by hand.
struct VirtualClock {
    // The counter is shared: function() hands out a copy of the pointer, so a source that holds
    // the clock sees later moves. The start of 1'000 s leaves room to step back without wrapping
    // below zero.
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1'000'000'000'000);
    LinuxGPUAcceleratorSource::Clock function() const {
        return [now = now] { return *now; };
    }
    void advance(std::uint64_t ns) const { *now += ns; }
};

// Makes one read and gives the reason for its failure. A success gives a text that matches no
// expected reason, so a comparison with one fails. Some tests call it just for the read and ignore
// the text.
std::string reasonOf(LinuxGPUAcceleratorSource& source) {
    try {
        source.statistics();
    } catch (const MetricError& error) {
        return error.reason();
    }
    return "(statistics)";
}

TEST(LinuxGPUAcceleratorSourceTests, ReadsAmdgpuBusyPercentAndGTTMemory) {
    LogCapture log;
    LinuxGPUAcceleratorSource source(SystemRoot(fixtures + "/amd-desktop"));
    // The busy file's percentage becomes 0.12, and the memory in use, 150 MiB, comes from the
    // driver's GTT figure. Allocated memory stays empty instead of repeating that figure.
    const GPUAcceleratorStatistics s = source.statistics();
    EXPECT_NEAR(*s.deviceUtilization, 0.12, 1e-12);
    EXPECT_EQ(s.memoryInUse, 157286400u);
    EXPECT_EQ(s.memoryAllocated, std::nullopt);
    EXPECT_TRUE(log.contains(LogLevel::debug, "GPU statistics from amdgpu"));
    // The card is kept: later reads search no more.
    source.statistics();
    EXPECT_EQ(source.searches(), 1);
}

TEST(LinuxGPUAcceleratorSourceTests, DriversWithoutStatisticsAreUnavailable) {
    // The laptop has an i915 card that LinuxDRMCard::select accepts, so a selected card alone is
    // not enough for statistics. The other two have no card to select. The caller gets the same
    // sentence in either situation.
    for (const char* machine : {"laptop", "asahi-m1", "container"}) {
        SCOPED_TRACE(machine);
        LogCapture log;
        LinuxGPUAcceleratorSource source(SystemRoot(fixtures + "/" + machine));
        EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
        EXPECT_TRUE(
            log.contains(LogLevel::debug, "No IOAccelerator publishes PerformanceStatistics"));
    }
}

TEST(LinuxGPUAcceleratorSourceTests, SearchesAtMostOnceEveryTenSeconds) {
    testing::TempTree tree;
    VirtualClock clock;
    LinuxGPUAcceleratorSource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
    EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
    // One nanosecond short of ten seconds. The sentence is the same as before, so the search count
    // is what shows that nothing was searched.
    clock.advance(9'999'999'999);
    EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
    EXPECT_EQ(source.searches(), 1);
    // The card appears; it is found at the next allowed search.
    card(tree, 0, "amdgpu", 1);
    tree.write("/sys/devices/pci0000:00/0000:00:00.0/gpu_busy_percent", "30\n");
    // Now exactly ten seconds have passed since the first search, so the limit itself already
    // allows the next one.
    clock.advance(1);
    EXPECT_NEAR(*source.statistics().deviceUtilization, 0.3, 1e-12);
    EXPECT_EQ(source.searches(), 2);
}

TEST(LinuxGPUAcceleratorSourceTests, AClockThatWentBackAllowsASearch) {
    testing::TempTree tree;
    VirtualClock clock;
    LinuxGPUAcceleratorSource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
    reasonOf(source);
    *clock.now -= 1;
    // A time before the last search allows a new one at once; otherwise a large jump back could
    // hold the source off for as long as the jump.
    reasonOf(source);
    EXPECT_EQ(source.searches(), 2);
}

TEST(LinuxGPUAcceleratorSourceTests, ASleepingOrVanishedCardIsDroppedAndSoughtAgainLater) {
    testing::TempTree tree(fixtures + "/amd-desktop");
    const std::string device = "/sys/devices/pci0000:00/0000:00:03.1/0000:0c:00.0";
    VirtualClock clock;
    LinuxGPUAcceleratorSource source(SystemRoot(tree.root()), SysfsReader(), clock.function());
    // This read makes the source take hold of the card and uses up the search for this moment.
    source.statistics();
    tree.write(device + "/power/runtime_status", "suspended\n");
    EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
    // Dropped: the next call is a search, and none is allowed yet.
    tree.write(device + "/power/runtime_status", "active\n");
    EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
    EXPECT_EQ(source.searches(), 1);
    // The clock has stood still since the first search, so one whole interval is needed and is
    // enough.
    clock.advance(LinuxGPUAcceleratorSource::searchInterval);
    EXPECT_TRUE(source.statistics().deviceUtilization.has_value());
    EXPECT_EQ(source.searches(), 2);
}

TEST(LinuxGPUAcceleratorSourceTests, GarbageInAFileIsNoValueForThatFile) {
    testing::TempTree tree(fixtures + "/amd-desktop");
    const std::string device = "/sys/devices/pci0000:00/0000:00:03.1/0000:0c:00.0";
    // No test clock is needed: the card is kept throughout, so the search interval never comes
    // into play.
    LinuxGPUAcceleratorSource source(SystemRoot(tree.root()));
    tree.write(device + "/gpu_busy_percent", "١٢\n");  // Arabic-Indic digits are no digits
    const GPUAcceleratorStatistics s = source.statistics();
    // The two files are judged apart: a bad percentage leaves the memory figure in place.
    EXPECT_EQ(s.deviceUtilization, std::nullopt);
    EXPECT_EQ(s.memoryInUse, 157286400u);
    // Nothing usable: unavailable, but the card is kept (no new search).
    tree.write(device + "/mem_info_gtt_used", "99999999999999999999999\n");
    // The memory number is too large for 64 bits, so both figures are now missing and the read
    // fails as a whole.
    EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
    // One good file is enough to recover at once. A dropped card would have had to wait for the
    // next search.
    tree.write(device + "/gpu_busy_percent", "5\n");
    EXPECT_NEAR(*source.statistics().deviceUtilization, 0.05, 1e-12);
    EXPECT_EQ(source.searches(), 1);
}

TEST(LinuxGPUAcceleratorSourceTests, ADriverErrorOnTheBusyFileDropsTheCard) {
    // Unlike garbage in the content, a failing read drops the card, and these three errors are
    // handled alike.
    for (const int error : {EIO, ENODATA, EACCES}) {
        SCOPED_TRACE(error);
        // The test and the reader share this switch, so failures can be turned on and off after
        // the reader has gone into the source. Zero means the real file is read.
        auto failing = std::make_shared<int>(0);
        SysfsReader reader([failing](const std::string& path, std::string& out) {
            if (*failing != 0 && path.ends_with("gpu_busy_percent")) {
                out.clear();
                return *failing;
            }
            return SysfsReader::readFile(path, out);
        });
        VirtualClock clock;
        LinuxGPUAcceleratorSource source(SystemRoot(fixtures + "/amd-desktop"), reader,
                                         clock.function());
        // The first read has to succeed, since a card must be held before it can be dropped.
        source.statistics();
        *failing = error;
        EXPECT_EQ(reasonOf(source), "GPU statistics are not available on this computer");
        // Dropped: once reads work again, the card is found at the next search.
        *failing = 0;
        clock.advance(LinuxGPUAcceleratorSource::searchInterval);
        EXPECT_TRUE(source.statistics().deviceUtilization.has_value());
        EXPECT_EQ(source.searches(), 2);
    }
}

}  // namespace
}  // namespace quillmere
