#pragma once

#include <concepts>

#include "Core/MetricError.h"
#include "Core/MetricID.h"

namespace quillmere {

// The contract of every sampler.
//
//   struct CPUProvider {
//       using Sample = CPULoad;
//       static constexpr MetricID id = MetricID::cpu;
//       Sample sample();      // throws MetricError, nothing else
//       void rebaseline();    // optional; see rebaselineProvider
//   };
//
// A provider is owned by one sampling job and only touched on its metric's
// queue, one call at a time, so it needs no locking of its own. `sample`
// does not stamp its result; the job does.
template <class P>
concept MetricProvider = requires(P& provider) {
    typename P::Sample;
    { P::id } -> std::convertible_to<MetricID>;
    { provider.sample() } -> std::same_as<typename P::Sample>;
};

template <class P>
concept RebaselinesItself = requires(P& provider) {
    { provider.rebaseline() } -> std::same_as<void>;
};

// Restarts whatever the provider counts from a previous sample, so the next
// sample does not span a pause. Providers without a `rebaseline` of their own
// take one sample and throw it away, errors included; a `rebaseline` of the
// provider's own may throw, and the sampling job catches it.
template <MetricProvider P>
void rebaselineProvider(P& provider) {
    if constexpr (RebaselinesItself<P>) {
        provider.rebaseline();
    } else {
        try {
            (void)provider.sample();
        } catch (...) {
            // A failing sampler has nothing to restart; its error is of no use here.
        }
    }
}

}  // namespace quillmere
