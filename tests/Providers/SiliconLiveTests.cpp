// What the chip, topology and thermal readers make of this machine: a VM
// without core kinds or thermal files, where each gives its "not here" answer.
#include <gtest/gtest.h>

#include "Core/MetricError.h"
#include "Platform/ProcFile.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/CPUTopology.h"
#include "Providers/Chip.h"
#include "Providers/FrequencyTables.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {
namespace {

// One of these paths is enough to skip the test below, because the sentence it expects is only
// certain when zones, cooling devices and throttle counters are all absent.
bool hasThermalFiles() {
    return ProcFile::exists("/sys/class/thermal/thermal_zone0") ||
           ProcFile::exists("/sys/class/thermal/cooling_device0") ||
           ProcFile::exists("/sys/devices/system/cpu/cpu0/thermal_throttle");
}

TEST(SiliconLiveTests, ThermalAnswersItsUnavailableSentenceWithoutThermalFiles) {
    if (hasThermalFiles()) {
        GTEST_SKIP() << "this machine has thermal zones";
    }
    ThermalProvider provider = ThermalProvider::live();
    try {
        provider.sample();
        ADD_FAILURE() << "sampled a thermal level from nothing";
    } catch (const MetricError& error) {
        EXPECT_EQ(error,
                  MetricError::unavailable("Thermal state is not available on this computer"));
    }
}

TEST(SiliconLiveTests, TheChipIsReadOnceAndIsNoAppleChipHere) {
    const Chip& chip = Chip::current();
    // Comparing addresses, not contents, shows that both calls return the same object and that the
    // chip is not read again.
    EXPECT_EQ(&chip, &Chip::current());
    // A device tree may name an Apple chip, so the missing generation is only required on machines
    // that have none.
    if (!ProcFile::exists("/sys/firmware/devicetree/base/compatible")) {
        EXPECT_FALSE(chip.generation.has_value()) << chip.name;
    }
}

TEST(SiliconLiveTests, NoTopologyWithoutCoreKinds) {
    // Linux lists cpu_core on Intel hybrid processors, and of_node ties a CPU to its device tree
    // entry; either may give a topology.
    if (ProcFile::exists("/sys/devices/cpu_core/cpus") ||
        ProcFile::exists("/sys/devices/system/cpu/cpu0/of_node")) {
        GTEST_SKIP() << "this machine has core kinds";
    }
    EXPECT_FALSE(CPUTopology::current().has_value());
}

TEST(SiliconLiveTests, ClustersAnswerTheirUnavailableSentenceWithoutCoreKinds) {
    // The skip asks the topology reader itself, so this test follows its answer whatever files led
    // to it.
    if (CPUTopology::current().has_value()) {
        GTEST_SKIP() << "this machine has core kinds";
    }
    EXPECT_EQ(FrequencyTables::current(), FrequencyTables::empty());
    CPUClusterProvider provider = CPUClusterProvider::live();
    // The second round shows that a failed sample leaves nothing behind that would turn the next
    // answer into a different error or a value.
    for (int tick = 0; tick < 2; ++tick) {
        try {
            provider.sample();
            ADD_FAILURE() << "sampled clusters";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable(
                                 "CPU cluster data is not available on this computer"));
        }
    }
}

}  // namespace
}  // namespace quillmere
