#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "App/Models/ModuleModels.h"
#include "App/Models/SamplingLease.h"
#include "App/Publishing/SnapshotFeed.h"
#include "App/Publishing/WaitCancellation.h"
#include "App/Recording/InsightsController.h"
#include "Core/Duration.h"
#include "Core/FeedListener.h"
#include "Integration/ExplainText.h"
#include "Integration/MetricsSnapshot.h"
#include "Integration/SnapshotSection.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// What the readings are right now, for consumers that show nothing
// themselves: the loopback endpoint, the widget file and the intents.
//
// Nothing samples unless leased, so a request leases the feeds behind the
// sections it asks for, waits a short, bounded time for a fresh reading from
// each, and builds the record from the module models. The leases outlive the
// request as holds, keyed by feed and interval: a request that comes within
// the hold time of the previous one at the same interval reuses its lease, so
// sampling never stops and restarts between them.
//
//   service->snapshot(LiveSnapshotService::endpointRequest(),
//                     [](MetricsSnapshot snapshot) { ... });
//
// Neither request fails; a feed that does not deliver in time costs the
// caller `timeout` and leaves the model's last value (or nothing) in the
// record. Completions run on the main executor, never inside the call, and
// never once the service is gone.
//
// Main thread only. Made through create(), since timers hold it weakly.
class LiveSnapshotService : public std::enable_shared_from_this<LiveSnapshotService> {
    struct PassKey {};

public:
    // One held feed at one interval. Two intervals on one feed are two holds,
    // each with its own lease.
    struct HoldKey {
        const void* feed = nullptr;  // the MetricFeed object
        Duration interval{0};
        friend auto operator<=>(const HoldKey&, const HoldKey&) = default;
    };

    struct Hold {
        SamplingLeasePtr lease;
        int requests = 0;  // requests in their wait-and-build phase
        // On the continuous clock (nanoseconds); the hold does not end before.
        std::uint64_t deadline = 0;
        // Present only while requests is 0: the hold counts down to its
        // deadline.
        std::optional<DelayedTaskHandle> expiry;
        // The one timer of the hold and when it fires. Requests that extend
        // the deadline leave it be; when it fires before the deadline it is
        // armed again for the rest, so a steady scraper costs one timer per
        // hold time, not one per request.
        std::optional<std::uint64_t> timerAt;
        DelayedTaskHandle timer;
        // While the feed has not read at all: a lease at
        // firstReadingInterval besides, so that its first reading comes
        // within moments rather than one (long) interval after sampling
        // starts, and a request that asks at once finds a value, not an
        // absence. Both go with that reading.
        SamplingLeasePtr firstReading;
        FeedListener firstReadingListener;
    };

    // How soon a held feed that has never read is read.
    static constexpr Duration firstReadingInterval = std::chrono::seconds(1);

    struct Request {
        SnapshotSectionSet sections;
        Duration interval{0};
        // Fresh means taken at most this long before the request started
        // (whole seconds); absent, only a reading taken after it started.
        std::optional<Duration> maxAge;
        Duration timeout{0};
        Duration hold{0};
    };

    // The clocks the service reads, replaceable in tests. monotonicNow is the
    // readings' time base (nanoseconds) and also times the holds; wallNow is
    // seconds since 1970.
    struct Clocks {
        std::function<std::uint64_t()> monotonicNow;
        std::function<double()> wallNow;
        static Clocks live();
    };

    using SnapshotCompletion = std::function<void(MetricsSnapshot)>;
    using ReadingCompletion = std::function<void(ExplainText::Reading)>;

    static std::shared_ptr<LiveSnapshotService> create(
        ModuleModels models, std::shared_ptr<InsightsController> insights, bool hasBattery,
        std::shared_ptr<MainExecutor> main, Clocks clocks = Clocks::live());

    LiveSnapshotService(PassKey, ModuleModels models, std::shared_ptr<InsightsController> insights,
                        bool hasBattery, std::shared_ptr<MainExecutor> main, Clocks clocks);
    LiveSnapshotService(const LiveSnapshotService&) = delete;
    LiveSnapshotService& operator=(const LiveSnapshotService&) = delete;
    ~LiveSnapshotService();

    // The callers' requests.
    static Request endpointRequest();                        // standard, 10 s, 12 s, 3 s, 60 s
    static Request widgetRequest(Duration tick, Duration timeout);  // tick, +10 s, timeout, +15 s
    static Request metricIntentRequest(SnapshotSection section);    // 1 s, fresh, 3 s, 5 s
    static Request summaryIntentRequest();                   // standard, 1 s, fresh, 3 s, 5 s

    // Leases, waits and builds; `done` gets the record. Cancelling ends the
    // wait early; the record is still built and delivered.
    void snapshot(const Request& request, SnapshotCompletion done,
                  WaitCancellation cancellation = {});

    // The live values the explanation of what is unusual reads when nothing
    // is active: CPU, memory, thermal state and processes, sampled at 1 s,
    // each only when taken after the request started.
    void reading(Duration timeout, Duration hold, ReadingCompletion done,
                 WaitCancellation cancellation = {});

    // Ends every hold at once. Requests still waiting finish normally and
    // leave no hold behind; new requests make new holds.
    void stop();

    // The service's clocks; the endpoint's watchdog reads the same
    // monotonic time.
    const Clocks& clocks() const { return clocks_; }

    const std::map<HoldKey, Hold>& holds() const { return holds_; }
    bool hasBattery() const { return hasBattery_; }

    // The feeds a set of sections needs, in the service's fixed order.
    std::vector<SnapshotFeed> feeds(const SnapshotSectionSet& sections) const;

private:
    class ReadingWaiter;

    std::uint64_t threshold(const std::optional<Duration>& maxAge) const;
    HoldKey acquireHold(const SnapshotFeed& feed, Duration interval);
    void releaseHolds(const std::vector<HoldKey>& keys, Duration hold);
    void armExpiry(const HoldKey& key, Hold& hold);
    void expiryFired(const HoldKey& key);
    static void endFirstReading(Hold& hold);
    void waitForFresh(std::vector<SnapshotFeed> feeds, std::uint64_t threshold, Duration timeout,
                      WaitCancellation cancellation, std::function<void()> then);
    // Builds the record, releases the holds and hands the record on.
    void finishSnapshot(const Request& request, const std::vector<HoldKey>& keys,
                        SnapshotCompletion done);
    std::vector<InsightsController::Insight> activeInsights() const;

    ModuleModels models_;
    std::shared_ptr<InsightsController> insights_;
    bool hasBattery_;
    std::shared_ptr<MainExecutor> main_;
    Clocks clocks_;
    std::map<HoldKey, Hold> holds_;
    // Waits in progress; a service that is dropped takes them with it, and
    // their requests never answer.
    std::set<std::shared_ptr<ReadingWaiter>> waiters_;
};

}  // namespace quillmere
