#pragma once

#include <memory>

#include "Core/MetricError.h"
#include "Providers/CPUProvider.h"
#include "Providers/MemoryProvider.h"
#include "Providers/NetworkProvider.h"

namespace quillmere::testing {

// Providers over sources that never read anything: the models' tests inject
// their readings through the feeds, and a provider the scheduler builds for a
// lease must not touch the machine.
struct SilentCPUTickSource final : CPUTickSource {
    void read(CPUTicks&) override { throw MetricError::unavailable("No CPU in tests."); }
};
struct SilentMemorySource final : MemorySource {
    MemorySnapshot read() override { throw MetricError::unavailable("No memory in tests."); }
};
struct SilentNetworkSource final : NetworkSource {
    void read(NetworkSnapshot&) override { throw MetricError::unavailable("No network in tests."); }
};

inline CPUProvider silentCPUProvider() {
    return CPUProvider(std::make_unique<SilentCPUTickSource>());
}
inline MemoryProvider silentMemoryProvider() {
    return MemoryProvider(std::make_unique<SilentMemorySource>());
}
inline NetworkProvider silentNetworkProvider() {
    return NetworkProvider(std::make_unique<SilentNetworkSource>());
}

}  // namespace quillmere::testing
