/*
 * Turns a request into leases on the metric feeds, a bounded wait and one built result. snapshot()
 * and reading() follow the same path: fix a freshness threshold, take holds through acquireHold(),
 * let waitForFresh() run the continuation, then build, call releaseHolds() and post the result.
 * holds_ counts the requests inside each hold, and only a hold with none left runs out through
 * armExpiry() and expiryFired(). waiters_ owns the waits in progress, while timers and listeners
 * reach the service through weak pointers and look holds up by key, so a hold erased meanwhile is
 * simply not found.
 */
#include "App/Publishing/LiveSnapshotService.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "App/Publishing/SnapshotBuilder.h"
#include "Core/MonotonicClock.h"

namespace quillmere {

using namespace std::chrono_literals;

// One wait for fresh readings, owned by the service while it lasts (timers,
// listeners and the cancellation hold it weakly, so a service dropped with
// waits pending leaves no cycle behind). The first resumption (all fresh, timeout or cancellation)
// cancels the listeners, the timer and the cancellation hook and wakes the
// caller; later ones do nothing.
class LiveSnapshotService::ReadingWaiter
    : public std::enable_shared_from_this<LiveSnapshotService::ReadingWaiter> {
public:
    // Positions, in the list given to waitForFresh(), of the feeds that have not yet delivered;
    // the wait is over when none is left.
    std::set<std::size_t> pending;
    std::vector<FeedListener> listeners;

    void wait(Duration timeout, const std::shared_ptr<MainExecutor>& main,
              WaitCancellation cancellation, std::function<void()> continuation) {
        std::weak_ptr<ReadingWaiter> weak = weak_from_this();
        timeout_ = main->postAfter(timeout, [weak] {
            if (auto waiter = weak.lock()) {
                waiter->resume();
            }
        });
        continuation_ = std::move(continuation);
        cancellation_ = cancellation;
        // A wait cancelled before it began resumes inside this call, so the continuation must be
        // stored and the waiter registered in waiters_ by now.
        if (pending.empty() || cancellation.isCancelled()) {
            resume();
            return;
        }
        cancellation.onCancel([weak, main] {
            main->post([weak] {
                if (auto waiter = weak.lock()) {
                    waiter->resume();
                }
            });
        });
    }

    void resume() {
        // An empty continuation_ marks a finished wait, which is how a timeout that comes after
        // the last reading ends up doing nothing.
        if (!continuation_) {
            return;
        }
        // The continuation erases this waiter from waiters_, possibly its last owner, so self
        // keeps the object alive until resume() returns.
        auto self = shared_from_this();
        auto continuation = std::exchange(continuation_, nullptr);
        cancellation_.clearHook();
        timeout_.cancel();
        for (auto& listener : listeners) {
            listener.cancel();
        }
        listeners.clear();
        continuation();
    }

private:
    std::function<void()> continuation_;
    DelayedTaskHandle timeout_;
    WaitCancellation cancellation_;
};

LiveSnapshotService::Clocks LiveSnapshotService::Clocks::live() {
    return Clocks{
        [] { return MonotonicClock::now(); },
        [] {
            return std::chrono::duration<double>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        },
    };
}

std::shared_ptr<LiveSnapshotService> LiveSnapshotService::create(
    ModuleModels models, std::shared_ptr<InsightsController> insights, bool hasBattery,
    std::shared_ptr<MainExecutor> main, Clocks clocks) {
    return std::make_shared<LiveSnapshotService>(PassKey{}, std::move(models), std::move(insights),
                                                 hasBattery, std::move(main), std::move(clocks));
}

LiveSnapshotService::LiveSnapshotService(PassKey, ModuleModels models,
                                         std::shared_ptr<InsightsController> insights,
                                         bool hasBattery, std::shared_ptr<MainExecutor> main,
                                         Clocks clocks)
    : models_(std::move(models)),
      insights_(std::move(insights)),
      hasBattery_(hasBattery),
      main_(std::move(main)),
      clocks_(std::move(clocks)) {}

LiveSnapshotService::~LiveSnapshotService() {
    // The weak pointers have expired by now, so no timer can end the holds any more and their
    // leases must be released here.
    stop();
}

LiveSnapshotService::Request LiveSnapshotService::endpointRequest() {
    // A maximum age above the sampling interval lets steady sampling satisfy a request without a
    // wait: at 100 s the threshold is 88 s, and a reading from 91 s passes.
    return {standardSnapshotSections(), 10s, 12s, 3s, 60s};
}

LiveSnapshotService::Request LiveSnapshotService::widgetRequest(Duration tick, Duration timeout) {
    // With a tick of 60 s, readings up to 70 s old count and the hold lasts 75 s, so a request on
    // the next tick still finds its lease.
    return {widgetSnapshotSections(), tick, tick + 10s, timeout, tick + 15s};
}

LiveSnapshotService::Request LiveSnapshotService::metricIntentRequest(SnapshotSection section) {
    return {{section}, 1s, std::nullopt, 3s, 5s};
}

LiveSnapshotService::Request LiveSnapshotService::summaryIntentRequest() {
    return {standardSnapshotSections(), 1s, std::nullopt, 3s, 5s};
}

std::vector<SnapshotFeed> LiveSnapshotService::feeds(const SnapshotSectionSet& sections) const {
    auto wants = [&](SnapshotSection section) { return sections.count(section) > 0; };
    std::vector<SnapshotFeed> list;
    list.reserve(10);
    if (wants(SnapshotSection::cpu)) {
        list.push_back(SnapshotFeed::of(models_.cpu->feed()));
        list.push_back(SnapshotFeed::of(models_.silicon.clusters->feed()));
    }
    if (wants(SnapshotSection::memory)) {
        list.push_back(SnapshotFeed::of(models_.memory->feed()));
    }
    if (wants(SnapshotSection::network)) {
        list.push_back(SnapshotFeed::of(models_.network->feed()));
    }
    if (wants(SnapshotSection::battery) && hasBattery_) {
        list.push_back(SnapshotFeed::of(models_.battery->feed()));
    }
    if (wants(SnapshotSection::power)) {
        list.push_back(SnapshotFeed::of(models_.silicon.power->feed()));
    }
    if (wants(SnapshotSection::thermal)) {
        list.push_back(SnapshotFeed::of(models_.silicon.thermal->feed()));
    }
    if (wants(SnapshotSection::gpu)) {
        list.push_back(SnapshotFeed::of(models_.silicon.gpu->feed()));
    }
    // Thermal and fans share the sensors feed; one combined test adds it once, so a request for
    // both takes a single hold on it.
    if (wants(SnapshotSection::thermal) || wants(SnapshotSection::fans)) {
        list.push_back(SnapshotFeed::of(models_.silicon.sensors->feed()));
    }
    if (wants(SnapshotSection::processes)) {
        list.push_back(SnapshotFeed::of(models_.processes->feed()));
    }
    return list;
}

// Gives the oldest timestamp that still counts as fresh. The age is cut to whole seconds, so 1.9 s
// counts as 1 s; with the clock at 100 s, an age of 12 s gives 88 s.
std::uint64_t LiveSnapshotService::threshold(const std::optional<Duration>& maxAge) const {
    const std::uint64_t now = clocks_.monotonicNow();
    if (!maxAge) {
        return now;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*maxAge).count();
    const std::uint64_t age = seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds) * 1'000'000'000ull;
    // An age beyond the clock's own value would wrap the unsigned subtraction; with the clock at 5
    // s, 12 s gives 0 instead.
    return age > now ? 0 : now - age;
}

// Joins the hold for this feed and interval, or creates it, and counts the request in. The
// returned key has to go through releaseHolds() once, or the count stays above zero and the lease
// outlives its deadline.
LiveSnapshotService::HoldKey LiveSnapshotService::acquireHold(const SnapshotFeed& feed,
                                                              Duration interval) {
    const HoldKey key{feed.id, interval};
    auto it = holds_.find(key);
    if (it == holds_.end()) {
        Hold hold;
        hold.lease = feed.acquire(interval);
        hold.deadline = clocks_.monotonicNow();
        // A reading of any age, or a reason there is none, counts as read.
        if (interval > firstReadingInterval && !feed.isFresh(0)) {
            // At 10 s a feed without a reading gets this extra one-second lease; a hold at 1 s
            // skips it, since its own lease is as quick.
            hold.firstReading = feed.acquire(firstReadingInterval);
            std::weak_ptr<LiveSnapshotService> weak = weak_from_this();
            hold.firstReadingListener =
                feed.listen([weak, key, isFresh = feed.isFresh, main = main_] {
                    if (!isFresh(0)) {
                        return;  // not ready yet
                    }
                    // Not from within the feed's own call of its listeners.
                    main->post([weak, key] {
                        if (auto self = weak.lock()) {
                            if (const auto found = self->holds_.find(key);
                                found != self->holds_.end()) {
                                endFirstReading(found->second);
                            }
                        }
                    });
                });
        }
        it = holds_.emplace(key, std::move(hold)).first;
    }
    Hold& hold = it->second;
    hold.requests += 1;
    hold.expiry.reset();  // its timer, if any, finds a request inside and stops
    return key;
}

void LiveSnapshotService::releaseHolds(const std::vector<HoldKey>& keys, Duration holdFor) {
    for (const auto& key : keys) {
        auto it = holds_.find(key);
        if (it == holds_.end()) {
            continue;  // stopped meanwhile
        }
        Hold& hold = it->second;
        hold.requests -= 1;
        const std::uint64_t now = clocks_.monotonicNow();
        const auto extra = static_cast<std::uint64_t>(std::max<Duration::rep>(0, holdFor.count()));
        // A shorter hold never pulls the deadline in: with 130 s already set, a release at 110 s
        // with 5 s to hold leaves it at 130 s.
        hold.deadline = std::max(hold.deadline, now + extra);
        if (hold.requests == 0) {
            armExpiry(key, hold);
        }
    }
}

// A timer that fires no later than the deadline is kept. With one due at 160 s and the deadline
// moved to 170 s, it fires at 160 s and expiryFired() arms it again for the remaining 10 s.
void LiveSnapshotService::armExpiry(const HoldKey& key, Hold& hold) {
    if (!hold.timerAt || *hold.timerAt > hold.deadline) {
        if (hold.timerAt) {
            hold.timer.cancel();
        }
        const std::uint64_t now = clocks_.monotonicNow();
        std::weak_ptr<LiveSnapshotService> weak = weak_from_this();
        hold.timerAt = hold.deadline;
        hold.timer =
            main_->postAfter(Duration(hold.deadline > now ? hold.deadline - now : 0), [weak, key] {
                if (auto self = weak.lock()) {
                    self->expiryFired(key);
                }
            });
    }
    hold.expiry = hold.timer;
}

void LiveSnapshotService::expiryFired(const HoldKey& key) {
    auto it = holds_.find(key);
    if (it == holds_.end()) {
        return;
    }
    Hold& hold = it->second;
    // Cleared first, because this timer is spent and armExpiry() would otherwise take it for a
    // pending one and arm no other.
    hold.timerAt.reset();
    if (hold.requests != 0) {
        return;  // the last request to leave arms it again
    }
    if (clocks_.monotonicNow() < hold.deadline) {
        armExpiry(key, hold);  // extended meanwhile
        return;
    }
    endFirstReading(hold);
    // The lease is taken out and the hold erased before release(), so anything the release sets
    // off finds the map already without it.
    SamplingLeasePtr lease = std::move(hold.lease);
    holds_.erase(it);
    if (lease) {
        lease->release();
    }
}

// Reached from the first reading, from expiry and from stop(); the null check makes whichever
// comes later do nothing.
void LiveSnapshotService::endFirstReading(Hold& hold) {
    if (!hold.firstReading) {
        return;
    }
    hold.firstReadingListener.cancel();
    std::exchange(hold.firstReading, nullptr)->release();
}

void LiveSnapshotService::stop() {
    auto holds = std::exchange(holds_, {});
    for (auto& [key, hold] : holds) {
        if (hold.timerAt) {
            hold.timer.cancel();
        }
        endFirstReading(hold);
        if (hold.lease) {
            hold.lease->release();
        }
    }
}

// Runs `then` inside the call when all feeds are already fresh, otherwise once, when the last
// pending feed delivers, the time runs out or the wait is cancelled. If the service goes first,
// `then` never runs.
void LiveSnapshotService::waitForFresh(std::vector<SnapshotFeed> feeds, std::uint64_t threshold,
                                       Duration timeout, WaitCancellation cancellation,
                                       std::function<void()> then) {
    auto waiter = std::make_shared<ReadingWaiter>();
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        if (!feeds[i].isFresh(threshold)) {
            waiter->pending.insert(i);
        }
    }
    if (waiter->pending.empty()) {
        then();
        return;
    }
    std::weak_ptr<ReadingWaiter> weak = waiter;
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        auto isFresh = feeds[i].isFresh;
        waiter->listeners.push_back(feeds[i].listen([weak, i, isFresh, threshold] {
            auto w = weak.lock();
            if (!w || !isFresh(threshold)) {
                return;
            }
            // Feeds that were fresh from the start are listened to as well, but erase() returns 0
            // for them, so their readings cannot end the wait.
            if (w->pending.erase(i) > 0 && w->pending.empty()) {
                w->resume();
            }
        }));
    }
    // The set is the waiter's lasting owner, as the callbacks hold it weakly. Insertion must come
    // before wait(), which may resume at once and erase the entry; done afterwards, it would leave
    // a finished waiter behind.
    waiters_.insert(waiter);
    std::weak_ptr<LiveSnapshotService> service = weak_from_this();
    waiter->wait(timeout, main_, std::move(cancellation),
                 [service, weak, then = std::move(then)] {
                     auto self = service.lock();
                     if (!self) {
                         return;
                     }
                     self->waiters_.erase(weak.lock());
                     then();
                 });
}

std::vector<InsightsController::Insight> LiveSnapshotService::activeInsights() const {
    return insights_ ? insights_->active() : std::vector<InsightsController::Insight>{};
}

void LiveSnapshotService::snapshot(const Request& request, SnapshotCompletion done,
                                   WaitCancellation cancellation) {
    std::vector<SnapshotFeed> list = feeds(request.sections);
    // Fixed before the leases are taken, so a reading prompted by a new lease counts as taken
    // after the request started.
    const std::uint64_t fresh = threshold(request.maxAge);
    std::vector<HoldKey> keys;
    keys.reserve(list.size());
    for (const auto& feed : list) {
        keys.push_back(acquireHold(feed, request.interval));
    }
    // This is true for an empty list too, so sections without a feed are built at once.
    const bool allFresh = std::all_of(list.begin(), list.end(), [fresh](const SnapshotFeed& feed) {
        return feed.isFresh(fresh);
    });
    if (allFresh) {
        // Nothing to wait for: built now, without keeping the request.
        finishSnapshot(request, keys, std::move(done));
        return;
    }
    std::weak_ptr<LiveSnapshotService> weak = weak_from_this();
    waitForFresh(std::move(list), fresh, request.timeout, std::move(cancellation),
                 [weak, keys = std::move(keys), request, done = std::move(done)]() mutable {
                     if (auto self = weak.lock()) {
                         self->finishSnapshot(request, keys, std::move(done));
                     }
                 });
}

void LiveSnapshotService::finishSnapshot(const Request& request, const std::vector<HoldKey>& keys,
                                         SnapshotCompletion done) {
    MetricsSnapshot record = buildMetricsSnapshot(request.sections, models_, activeInsights(),
                                                  hasBattery_, clocks_.wallNow());
    releaseHolds(keys, request.hold);
    main_->post([done = std::move(done), record = std::move(record)]() mutable {
        done(std::move(record));
    });
}

void LiveSnapshotService::reading(Duration timeout, Duration hold, ReadingCompletion done,
                                  WaitCancellation cancellation) {
    const std::uint64_t fresh = clocks_.monotonicNow();
    std::vector<SnapshotFeed> list{
        SnapshotFeed::of(models_.cpu->feed()),
        SnapshotFeed::of(models_.memory->feed()),
        SnapshotFeed::of(models_.silicon.thermal->feed()),
    };
    std::vector<HoldKey> keys;
    for (const auto& feed : list) {
        keys.push_back(acquireHold(feed, 1s));
    }
    // Released when the wait ends, or with the wait if the service goes first.
    struct ReleasedLease {
        explicit ReleasedLease(FeedLease l) : lease(std::move(l)) {}
        // After the explicit release at the end of a wait this releases again, so
        // FeedLease::release() has to accept a second call.
        ~ReleasedLease() { lease.release(); }
        void release() { lease.release(); }
        FeedLease lease;
    };
    // Processes get a lease for this wait only and no hold, so it ends with the wait instead of
    // running on for the hold time.
    auto processes = std::make_shared<ReleasedLease>(models_.processes->feed().lease(1s));
    list.push_back(SnapshotFeed::of(models_.processes->feed()));

    std::weak_ptr<LiveSnapshotService> weak = weak_from_this();
    waitForFresh(std::move(list), fresh, timeout, std::move(cancellation),
                 [weak, fresh, keys = std::move(keys), hold, processes, done = std::move(done)] {
                     auto self = weak.lock();
                     if (!self) {
                         return;
                     }
                     // A timeout or cancellation can leave old readings in the models, so each is
                     // checked again: for a request started at 50 s, a sample stamped 49 s is
                     // dropped and one from 51 s kept.
                     auto value = [fresh](const auto& latest) {
                         using Sample = std::decay_t<decltype(*latest->sample())>;
                         std::optional<Sample> result;
                         if (latest && latest->sample() && *latest->timestamp() >= fresh) {
                             result = *latest->sample();
                         }
                         return result;
                     };
                     auto& models = self->models_;
                     std::optional<ProcessSnapshot> top;
                     if (auto sample = value(models.processes->feed().latest())) {
                         top = std::move(sample->top);
                     }
                     ExplainText::Reading reading = buildExplainReading(
                         value(models.cpu->feed().latest()), value(models.memory->feed().latest()),
                         value(models.silicon.thermal->feed().latest()), top);
                     processes->release();
                     self->releaseHolds(keys, hold);
                     // Posted because this continuation may be running inside a feed's call of its
                     // listeners, where the caller's code should not run.
                     self->main_->post([done, reading = std::move(reading)]() mutable {
                         done(std::move(reading));
                     });
                 });
}

}  // namespace quillmere
