#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "Integration/ExplainText.h"
#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"

namespace quillmere {

// What a consumer that shows nothing itself asks of the live readings: the
// sections it wants, the interval to sample them at while held, how old a
// reading may be (none: only readings taken after the request count), how
// long to wait for fresh ones and how long to keep sampling afterwards.
struct SnapshotRequest {
    using Duration = std::chrono::nanoseconds;

    SnapshotSectionSet sections;
    Duration interval{};
    std::optional<Duration> maxAge;
    Duration timeout{};
    Duration hold{};
};

// The live snapshot source of the widget writer and the intents. The app's
// one implementation adapts its LiveSnapshotService; tests script answers.
// Both calls complete once, on the main thread, and never fail: what did not
// arrive in time is simply missing or old.
class SnapshotSource {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~SnapshotSource() = default;

    virtual void snapshot(SnapshotRequest request, std::function<void(MetricsSnapshot)> done) = 0;
    // The fresh CPU, memory, thermal and process readings that explain what
    // is busy, sampled at one second.
    virtual void reading(Duration timeout, Duration hold,
                         std::function<void(ExplainText::Reading)> done) = 0;
};

}  // namespace quillmere
