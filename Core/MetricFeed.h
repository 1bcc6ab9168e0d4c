/*
 * Merges the reading streams of any number of leases into one main-thread view of a metric. Each
 * lease subscribes to the scheduler and hands its stream's readings to receive, which filters
 * them, updates the histories and the latest reading, and then calls the listeners. All of this
 * lives in a shared State that the closures of streams, leases and listeners hold weakly, so a
 * handle that outlives the feed does nothing. Leases and listeners take their tokens from one
 * counter.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Duration.h"
#include "Core/FeedLease.h"
#include "Core/FeedListener.h"
#include "Core/MetricProvider.h"
#include "Core/MetricReading.h"
#include "Core/MetricRingBuffer.h"
#include "Core/Scheduler.h"
#include "Core/SubscriptionKind.h"
#include "Platform/LatestChannel.h"
#include "Platform/MainExecutor.h"
#include "Platform/Precondition.h"

namespace quillmere {

// The main-thread face of one metric: the latest accepted reading, short
// histories of chosen values, and listeners told of every accepted reading.
// It samples only while leased; each lease is one scheduler subscription.
// Every operation must run on the main executor.
template <MetricProvider P>
class MetricFeed {
public:
    using Sample = typename P::Sample;
    using Reading = MetricReading<Sample>;
    using Extractor = std::function<float(const Sample&)>;
    using Listener = std::function<void(const Reading&)>;

    MetricFeed(std::shared_ptr<Scheduler> scheduler, SubscriptionKind kind, int capacity,
               std::vector<Extractor> extractors, std::function<P()> makeProvider,
               std::shared_ptr<MainExecutor> main)
        : state_(std::make_shared<State>(std::move(scheduler), kind, capacity,
                                         std::move(extractors), std::move(makeProvider),
                                         std::move(main))) {
        state_->checkOnMain();
    }

    // A copy would share the same State through the pointer rather than be a feed of its own.
    MetricFeed(const MetricFeed&) = delete;
    MetricFeed& operator=(const MetricFeed&) = delete;

    // The reference points into the feed's state: the next accepted reading overwrites it and the
    // release of the last lease empties it, so copy what must be kept.
    const std::optional<Reading>& latest() const {
        state_->checkOnMain();
        return state_->latest;
    }
    int leaseCount() const {
        state_->checkOnMain();
        return static_cast<int>(state_->leases.size());
    }
    std::optional<std::uint64_t> lastTimestamp() const {
        state_->checkOnMain();
        return state_->lastTimestamp;
    }
    // Needs no main-thread check, as the extractors do not change after construction.
    std::size_t extractorCount() const { return state_->extractors.size(); }

    // The ring buffer of extractor i; an invalid index stops the process.
    const MetricRingBuffer& history(std::size_t i) const {
        state_->checkOnMain();
        QM_PRECONDITION(i < state_->histories.size(), "MetricFeed history index out of range");
        return *state_->histories[i];
    }

    FeedLease lease(Duration interval) {
        state_->checkOnMain();
        const std::uint64_t token = state_->nextToken++;
        auto stream =
            state_->scheduler->template subscribe<P>(interval, state_->kind, state_->makeProvider);
        // State owns the stream through its leases, so a closure that held State strongly could
        // keep both alive. Locking it for the call keeps State in place even if a listener
        // destroys the feed.
        std::weak_ptr<State> weak = state_;
        stream.consume(state_->main, [weak](Reading reading) {
            if (auto state = weak.lock()) {
                state->receive(reading);
            }
        });
        state_->leases.emplace(token, std::move(stream));
        return FeedLease([weak, token] {
            if (auto state = weak.lock()) {
                state->release(token);
            }
        });
    }

    // What the feed does with each reading of its leases: drop repeats of the
    // same unavailability and values not newer than the last, then store,
    // append to the histories and tell the listeners.
    void receive(const Reading& reading) { state_->receive(reading); }

    // The new listener is not called with the latest reading; it hears only of readings accepted
    // from now on.
    FeedListener addListener(Listener listener) {
        state_->checkOnMain();
        const std::uint64_t token = state_->nextToken++;
        state_->listeners.emplace(token, std::make_shared<const Listener>(std::move(listener)));
        std::weak_ptr<State> weak = state_;
        return FeedListener([weak, token] {
            if (auto state = weak.lock()) {
                state->checkOnMain();
                state->listeners.erase(token);
            }
        });
    }

private:
    using Stream = Scheduler::Stream<Sample>;

    struct State {
        State(std::shared_ptr<Scheduler> s, SubscriptionKind k, int capacity,
              std::vector<Extractor> e, std::function<P()> m,
              std::shared_ptr<MainExecutor> mainExecutor)
            : scheduler(std::move(s)),
              kind(k),
              makeProvider(std::move(m)),
              extractors(std::move(e)),
              main(std::move(mainExecutor)) {
            histories.reserve(extractors.size());
            for (std::size_t i = 0; i < extractors.size(); ++i) {
                // Buffer i belongs to extractor i; receive and history both rely on the two lists
                // matching.
                histories.push_back(std::make_unique<MetricRingBuffer>(capacity));
            }
        }

        void checkOnMain() const {
            QM_PRECONDITION(main->isCurrent(), "MetricFeed used off the main executor");
        }

        void release(std::uint64_t token) {
            checkOnMain();
            auto it = leases.find(token);
            if (it == leases.end()) {
                return;
            }
            // Taken out of the map before it is cancelled, so leases no longer counts it while
            // cancel runs.
            Stream stream = std::move(it->second);
            leases.erase(it);
            stream.cancel();
            // Without a lease the latest reading would go stale, so it is dropped, and listeners
            // are not told. The histories and lastTimestamp stay, so a later lease continues the
            // histories and still cannot deliver an older value.
            if (leases.empty()) {
                latest.reset();
            }
        }

        void receive(const Reading& reading) {
            checkOnMain();
            if (const MetricError* error = reading.error()) {
                // Only an error equal to the latest reading is a repeat: the same error after a
                // value is accepted again. Errors leave lastTimestamp and the histories untouched.
                if (latest && latest->error() && *latest->error() == *error) {
                    return;
                }
            } else {
                const std::uint64_t t = *reading.timestamp();
                // Several leases can deliver the same sample. After 200, readings stamped 200 or
                // 150 are dropped and 201 is taken, so the timestamps in the histories strictly
                // increase.
                if (lastTimestamp && *lastTimestamp >= t) {
                    return;
                }
                lastTimestamp = t;
                const Sample& sample = *reading.sample();
                for (std::size_t i = 0; i < extractors.size(); ++i) {
                    histories[i]->append(t, extractors[i](sample));
                }
            }
            // Stored before the listeners run, so one that calls latest sees this reading. They
            // are passed the argument rather than the stored copy, which a listener can reset by
            // releasing the last lease.
            latest = reading;
            notifyListeners(reading);
        }

        // Listeners may add or cancel listeners while being called, so walk by
        // token rather than by iterator, and hold each closure while it runs.
        void notifyListeners(const Reading& reading) {
            auto it = listeners.begin();
            while (it != listeners.end()) {
                const std::uint64_t token = it->first;
                const std::shared_ptr<const Listener> listener = it->second;
                (*listener)(reading);
                // With tokens 3 and 5, listener 3 may cancel 5 and the walk ends, or add 8 and the
                // walk reaches it after 5, with this same reading. Even if 3 removes itself, the
                // search for the next higher token still works.
                it = listeners.upper_bound(token);
            }
        }

        std::optional<Reading> latest;
        std::shared_ptr<Scheduler> scheduler;
        SubscriptionKind kind;
        std::function<P()> makeProvider;
        std::vector<Extractor> extractors;
        std::vector<std::unique_ptr<MetricRingBuffer>> histories;
        std::map<std::uint64_t, Stream> leases;
        // Ordered by token, so listeners are called in the order they were added.
        std::map<std::uint64_t, std::shared_ptr<const Listener>> listeners;
        // Only ever counts up, so an old handle cannot remove a newer entry.
        std::uint64_t nextToken = 0;
        std::optional<std::uint64_t> lastTimestamp;
        std::shared_ptr<MainExecutor> main;
    };

    std::shared_ptr<State> state_;
};

}  // namespace quillmere
