/*
 * Runs the live GPU and power providers on the real machine and checks the sentence each gives
 * when it has nothing to read. Each test first probes the hardware and skips itself if the
 * provider could succeed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/MetricError.h"
#include "Providers/GPUProvider.h"
#include "Providers/LinuxDRMCard.h"
#include "Providers/LinuxEnergyCounters.h"
#include "Providers/LinuxPowerSource.h"
#include "Providers/PowerProvider.h"

namespace quillmere {
namespace {

// Not-ready has its own text, so a provider still waiting for a baseline cannot pass for an
// unavailable one.
template <class Provider>
std::string failureOf(Provider& provider) {
    try {
        provider.sample();
    } catch (const MetricError& error) {
        return error.isNotReady() ? "(not ready)" : error.reason();
    }
    return "(sampled)";
}

// A machine without a GPU we read (this VM) answers with the sentence the
// interface shows in place of the GPU figures.
TEST(GPUPowerLiveTests, WithoutAGPUCounterTheGPUProviderSaysSo) {
    SysfsReader reader;
    if (LinuxDRMCard::select(SystemRoot::live(), reader)) {
        GTEST_SKIP() << "this machine has an i915, xe or amdgpu card";
    }
    GPUProvider provider = GPUProvider::live();
    EXPECT_EQ(failureOf(provider), "GPU activity is not available on this computer");
    // The answer must hold on the second call too, when a baseline would already exist.
    EXPECT_EQ(failureOf(provider), "GPU activity is not available on this computer");
}

TEST(GPUPowerLiveTests, WithoutEnergyCountersThePowerProviderSaysSo) {
    SysfsReader reader;
    // Either source alone could give power readings, so both must be absent.
    if (!LinuxEnergyCounters(SystemRoot::live(), reader).empty() ||
        LinuxPowerSource::systemPowerInput(SystemRoot::live(), reader)) {
        GTEST_SKIP() << "this machine has RAPL counters or an SMC power sensor";
    }
    PowerProvider provider = PowerProvider::live();
    EXPECT_EQ(failureOf(provider), "Power readings are not available on this computer");
    EXPECT_EQ(failureOf(provider), "Power readings are not available on this computer");
}

}  // namespace
}  // namespace quillmere
