#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Shims/IOReportChannel.h"
#include "Shims/IOReportChannelCache.h"
#include "Shims/IOReportDelta.h"
#include "Shims/IOReportHiddenChannel.h"
#include "Shims/IOReportLibrary.h"
#include "Shims/IOReportSelector.h"

namespace quillmere {

// Where a sampler's library, cache and clock come from: the process's own by
// default (tests hand in a fake library, their own cache and a virtual clock).
struct IOReportSamplerEnvironment {
    const IOReportLibrary* library = &IOReportLibrary::shared();
    IOReportChannelCache* cache = &IOReportChannelCache::shared();
    std::function<std::uint64_t()> clock;  // monotonic ns; MonotonicClock when empty
};

// One IOReport subscription and the baseline of its next delta. Each call of
// `sample` takes a new sample and gives the difference from the previous one
// as a flat table of values with its channel layout; the layout is read from
// the library (names, states) only when the channels change.
//
// Every failure is a ShimError with one of these texts:
//   "IOReport unavailable: " + the loader's message
//   "No IOReport channels for " + the selectors, "group/subgroup" or
//       "group/*", joined by ", "
//   "No hidden channels requested"
//   "IOReportCreateSubscription failed"
//   "IOReportCreateSamples failed"
//   "IOReportCreateSamplesDelta failed"
//   "IOReport delta did not match its channel layout"
// A failed constructor leaves nothing subscribed; nothing is retried here.
//
// Not synchronised: a sampler belongs to one source on one sampling queue.
// The channel cache it reads is shared and locked.
class IOReportSampler {
public:
    using Environment = IOReportSamplerEnvironment;

    // Subscribes to the channels of the selectors, enumerated once per
    // process for each list.
    explicit IOReportSampler(const std::vector<IOReportSelector>& selectors,
                             Environment environment = {});
    // Subscribes to hand-described driver channels; nothing is cached.
    explicit IOReportSampler(const std::vector<IOReportHiddenChannel>& hidden,
                             Environment environment = {});

    IOReportSampler(IOReportSampler&&) noexcept = default;
    IOReportSampler& operator=(IOReportSampler&&) noexcept = default;

    // Nothing on the first call, which only takes the baseline. A failed
    // IOReportCreateSamples keeps the baseline; every other outcome moves it
    // to this call's sample.
    std::optional<IOReportDelta> sample();

private:
    std::uint64_t now() const;
    void subscribe(PlatformObject* channels);
    bool layoutStillMatches(const PlatformObject* delta) const;
    void rebuildLayout(const PlatformObject* delta);
    void moveBaseline(PlatformRef samples, std::uint64_t time);

    Environment environment_;
    ShimIOReportSubscriptionHandle subscription_;
    PlatformRef previous_;
    std::uint64_t previousTime_ = 0;
    std::vector<IOReportChannel> channels_;
    std::vector<std::int64_t> offsets_;
    std::vector<std::int64_t> values_;
};

}  // namespace quillmere
