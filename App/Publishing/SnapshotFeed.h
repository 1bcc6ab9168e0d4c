#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "App/Models/FeedSamplingLease.h"
#include "App/Models/SamplingLease.h"
#include "Core/Duration.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Core/MetricReading.h"

namespace quillmere {

// One feed of the module models, whatever its sample type, as the snapshot
// service needs it: its identity, a lease at an interval, whether its latest
// reading is fresh, and a listener that is told of every accepted reading.
struct SnapshotFeed {
    const void* id = nullptr;
    std::function<SamplingLeasePtr(Duration)> acquire;
    // Given a threshold on the monotonic clock (nanoseconds): no reading is
    // not fresh; an unavailable reading with a reason is fresh whatever its
    // age, one that is only not ready is not; a value is fresh when taken at
    // or after the threshold.
    std::function<bool(std::uint64_t)> isFresh;
    std::function<FeedListener(std::function<void()>)> listen;

    template <MetricProvider P>
    static SnapshotFeed of(MetricFeed<P>& feed) {
        MetricFeed<P>* f = &feed;
        return SnapshotFeed{
            f,
            [f](Duration interval) { return FeedSamplingLease::wrapping(f->lease(interval)); },
            [f](std::uint64_t threshold) { return isFreshReading(f->latest(), threshold); },
            [f](std::function<void()> callback) {
                return f->addListener(
                    [callback = std::move(callback)](const typename MetricFeed<P>::Reading&) {
                        callback();
                    });
            },
        };
    }

    template <class Reading>
    static bool isFreshReading(const std::optional<Reading>& latest, std::uint64_t threshold) {
        if (!latest) {
            return false;
        }
        if (const MetricError* error = latest->error()) {
            return !error->isNotReady();
        }
        return *latest->timestamp() >= threshold;
    }
};

}  // namespace quillmere
