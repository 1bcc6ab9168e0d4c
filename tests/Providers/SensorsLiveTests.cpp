#include <gtest/gtest.h>

#include <filesystem>

#include "Core/MetricError.h"
#include "Providers/Chip.h"
#include "Providers/SensorsProvider.h"

namespace quillmere {
namespace {

// A machine with no hwmon device and no battery temperature (this VM) has
// nothing to read: every sample gives the sentence the sensors items show.
TEST(SensorsLiveTests, WithoutSensorsEverySampleSaysSo) {
    std::error_code ignored;
    if (!std::filesystem::is_empty("/sys/class/hwmon", ignored) && !ignored) {
        GTEST_SKIP() << "this machine has hwmon sensors";
    }
    SensorsProvider provider = SensorsProvider::live(Chip::current());
    for (int i = 0; i < 2; ++i) {
        try {
            provider.sample();
            ADD_FAILURE() << "a sample without sensors";
        } catch (const MetricError& error) {
            EXPECT_EQ(error, MetricError::unavailable(
                                 "Temperature and fan sensors are not available on this computer"));
        }
    }
}

}  // namespace
}  // namespace quillmere
