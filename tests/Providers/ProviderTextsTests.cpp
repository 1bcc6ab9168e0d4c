/*
 * Searches a fixed list of texts, taken from the providers' public constants, for the words "mac"
 * and "macOS" in either case. The list is kept by hand: a new reason or note is checked only once
 * it is added here.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "Providers/CPUClusterProvider.h"
#include "Providers/GPUProvider.h"
#include "Providers/LinuxCPUClusterSource.h"
#include "Providers/LinuxGPUAcceleratorSource.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "Providers/LinuxPowerSource.h"
#include "Providers/LinuxThermalSource.h"
#include "Providers/PowerCalculator.h"
#include "Providers/PowerProvider.h"

namespace quillmere {
namespace {

// The unavailable reasons and notes the providers hand to the pages speak of
// the machine they run on: "this computer", "this system", never a Mac.
TEST(ProviderTextsTests, ReasonsAndNotesSpeakOfThisComputer) {
    const std::vector<std::string_view> texts{
        CPUClusterProvider::unavailableText,
        GPUProvider::unavailableReason,
        LinuxCPUClusterSource::unavailableText,
        LinuxGPUAcceleratorSource::unavailableReason,
        LinuxGPUResidencySource::unavailableReason,
        LinuxGPUResidencySource::notUpdatingReason,
        LinuxPowerSource::unavailableReason,
        LinuxThermalSource::unavailableText,
        PowerProvider::unavailableReason,
        PowerCalculator::verifiedNote,
        PowerCalculator::unverifiedNote,
        PowerCalculator::stuckNote,
        PowerCalculator::noCPUNote,
    };
    // The word boundaries let "machine" pass, since "mac" is followed by another letter there,
    // while "Mac" and "macOS" are found.
    const std::regex mac(R"(\bmac(os)?\b)", std::regex::icase);
    for (const std::string_view text : texts) {
        // Copied into a string because a view need not end in a null character; the trace names
        // the text that failed.
        SCOPED_TRACE(std::string(text));
        EXPECT_FALSE(std::regex_search(text.begin(), text.end(), mac));
    }
}

}  // namespace
}  // namespace quillmere
