#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "Core/MetricError.h"
#include "Providers/BatteryPresence.h"
#include "Providers/BatteryProvider.h"

namespace quillmere {
namespace {

// On a machine without an internal battery (this VM, a desktop), the probe
// says so and every sample gives the sentence the battery items show.
TEST(BatteryLiveTests, WithoutABatteryEverySampleSaysNoBattery) {
    if (BatteryPresence::isPresent()) {
        GTEST_SKIP() << "this machine has a battery";
    }
    BatteryProvider provider = BatteryProvider::live();
    for (int i = 0; i < 2; ++i) {
        try {
            provider.sample();
            ADD_FAILURE() << "a sample without a battery";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable("No battery"));
        }
    }
}

}  // namespace
}  // namespace quillmere
