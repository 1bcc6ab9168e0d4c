#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Core/MetricError.h"
#include "Core/MetricID.h"

namespace quillmere::testing {

// What a fake provider does and what was done to it, shared between the test
// and the provider the scheduler builds on its queue.
struct FakeProviderControl {
    std::atomic<int> creations{0};
    std::atomic<int> samples{0};
    std::atomic<int> rebaselines{0};

    // Decides each sample; by default the sample count. May throw MetricError.
    void setBehaviour(std::function<double(int)> behaviour) {
        std::lock_guard lock(mutex);
        this->behaviour = std::move(behaviour);
    }

    double next() {
        const int n = ++samples;
        std::function<double(int)> current;
        {
            std::lock_guard lock(mutex);
            current = behaviour;
        }
        return current ? current(n) : static_cast<double>(n);
    }

    // Runs on every rebaseline, after counting it; may throw anything.
    void setRebaseline(std::function<void()> onRebaseline) {
        std::lock_guard lock(mutex);
        this->onRebaseline = std::move(onRebaseline);
    }

    void rebaseline() {
        ++rebaselines;
        std::function<void()> current;
        {
            std::lock_guard lock(mutex);
            current = onRebaseline;
        }
        if (current) {
            current();
        }
    }

private:
    std::mutex mutex;
    std::function<double(int)> behaviour;
    std::function<void()> onRebaseline;
};

inline constexpr MetricID fakeMetricIDs[] = {MetricID::cpu, MetricID::memory, MetricID::network};

// A provider of one of three metrics; N picks the metric, Variant makes a
// different provider type for the same metric.
template <int N, int Variant = 0>
struct FakeProvider {
    using Sample = double;
    static constexpr MetricID id = fakeMetricIDs[N];

    explicit FakeProvider(std::shared_ptr<FakeProviderControl> c) : control(std::move(c)) {
        ++control->creations;
    }

    double sample() { return control->next(); }
    void rebaseline() { control->rebaseline(); }

    std::shared_ptr<FakeProviderControl> control;
};

template <class P>
std::function<P()> makeFake(const std::shared_ptr<FakeProviderControl>& control) {
    return [control] { return P(control); };
}

}  // namespace quillmere::testing
