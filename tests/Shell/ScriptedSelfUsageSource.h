#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Core/MetricError.h"
#include "Providers/SelfUsageSource.h"

namespace quillmere::testing {

// The app's own counters as the test scripts them: read n is n seconds after
// the start, and the CPU used since the read before is `cpu(n)` cores. The
// scheduler primes the provider with read 1 when it subscribes, so value k
// comes from read k + 1, one tick after another.
struct SelfUsageScript {
    int reads = 0;
    std::function<float(int)> cpu = [](int n) { return n / 100.0f; };
    // Reads that fail, with the failure to throw.
    std::function<std::optional<MetricError>(int)> failure = [](int) { return std::nullopt; };
};

class ScriptedSelfUsageSource final : public SelfUsageSource {
public:
    explicit ScriptedSelfUsageSource(std::shared_ptr<SelfUsageScript> script)
        : script_(std::move(script)) {}

    SelfUsageSnapshot read() override {
        const int n = ++script_->reads;
        if (auto error = script_->failure(n)) {
            throw *error;
        }
        cpuNanos_ += static_cast<std::uint64_t>(script_->cpu(n) * 1e9);
        idle_ += 25;
        SelfUsageSnapshot snapshot;
        snapshot.timestamp = static_cast<std::uint64_t>(n) * 1'000'000'000;
        snapshot.cpuNanos = cpuNanos_;
        snapshot.idleWakeups = idle_;
        snapshot.footprintBytes = static_cast<std::uint64_t>(n) << 20;
        snapshot.residentBytes = static_cast<std::uint64_t>(n) << 21;
        return snapshot;
    }

private:
    std::shared_ptr<SelfUsageScript> script_;
    std::uint64_t cpuNanos_ = 0;
    std::uint64_t idle_ = 0;
};

}  // namespace quillmere::testing
