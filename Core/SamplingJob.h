#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/LogSubsystem.h"
#include "Core/MetricProvider.h"
#include "Core/MetricReading.h"
#include "Core/MonotonicClock.h"
#include "Core/Signpost.h"
#include "Platform/LatestChannel.h"
#include "Platform/Logger.h"

namespace quillmere {

// A sampling job with its provider type erased, as the scheduler keeps it.
class AnySamplingJob {
public:
    virtual ~AnySamplingJob() = default;

    // Restarts the provider's delta counting; runs on the metric's queue.
    virtual void rebaseline() = 0;
    // Forgets a subscriber whose stream has already ended.
    virtual void removeContinuation(std::uint64_t token) = 0;
};

// The per-metric worker: owns the provider and the streams of everyone
// subscribed to the metric; every tick samples once and hands the same reading
// to all of them. `createProvider`, `fire` and `rebaseline` run only on the
// metric's serial queue; the continuation map is also touched from the
// scheduler, under its own lock.
template <MetricProvider P>
class SamplingJob final : public AnySamplingJob {
public:
    using Sample = typename P::Sample;
    using Reading = MetricReading<Sample>;
    using Continuation = std::shared_ptr<LatestChannel<Reading>>;

    explicit SamplingJob(Signpost signpost) : signpost_(std::move(signpost)) {}

    void addContinuation(std::uint64_t token, Continuation continuation) {
        std::lock_guard lock(continuationsMutex_);
        continuations_[token] = std::move(continuation);
    }

    void removeContinuation(std::uint64_t token) override {
        Continuation removed;  // released outside the lock
        std::lock_guard lock(continuationsMutex_);
        if (auto it = continuations_.find(token); it != continuations_.end()) {
            removed = std::move(it->second);
            continuations_.erase(it);
        }
    }

    // Builds the provider. A factory that throws leaves the job without one,
    // and every later tick delivers the failure as an unavailable reading: the
    // factory's own sentence when it threw MetricError::unavailable, the
    // generic one otherwise. It is not retried; a new subscription after the
    // last one left builds a new job.
    void createProvider(const std::function<P()>& makeProvider) {
        {
            std::lock_guard lock(continuationsMutex_);
            if (continuations_.empty()) {
                return;  // everybody left before this ran
            }
        }
        std::unique_ptr<P> made;
        std::optional<MetricError> failure;
        try {
            made = signpost_.interval("provider.create",
                                      [&] { return std::unique_ptr<P>(new P(makeProvider())); });
        } catch (...) {
            failure = caught("provider could not be built");
            if (failure->isNotReady()) {
                failure = unexpectedFailure();
            }
        }
        std::unique_ptr<P> previous;
        std::lock_guard lock(providerMutex_);
        previous = std::exchange(provider_, std::move(made));
        creationFailure_ = std::move(failure);
    }

    void fire() {
        signpost_.event("timer.fire");
        std::optional<Reading> reading = sampleOnce();
        if (!reading) {
            return;
        }
        {
            std::lock_guard lock(continuationsMutex_);
            for (const auto& [token, continuation] : continuations_) {
                delivery_.push_back(continuation);
            }
        }
        for (const auto& continuation : delivery_) {
            continuation->yield(*reading);
        }
        delivery_.clear();  // keeps its capacity for the next tick
    }

    void rebaseline() override {
        signpost_.event("rebaseline");
        std::lock_guard lock(providerMutex_);
        if (provider_) {
            try {
                rebaselineProvider(*provider_);
            } catch (...) {
                // The next tick measures from the old baseline; nothing else is lost.
                (void)caught("rebaseline failed");
            }
        }
    }

    bool hasProvider() const {
        std::lock_guard lock(providerMutex_);
        return provider_ != nullptr;
    }

private:
    // What subscribers read when a sampler or its factory fails with
    // something other than the MetricError it may throw.
    static MetricError unexpectedFailure() {
        return MetricError::unavailable("This reading is not available");
    }

    // Everything that reaches the job's boundary stops here: the metric's
    // queue runs on a shared pool, and a failure of one sampler must take
    // neither the thread nor the other metrics down. Call only from a catch
    // block; returns the error subscribers get.
    static MetricError caught(std::string_view what) {
        try {
            throw;
        } catch (const MetricError& error) {
            jobLog().error("{} {}: {}", P::id.name(), what,
                           Private{std::string_view(error.what())});
            return error;
        } catch (const std::exception& error) {
            jobLog().error("{} {}: {}", P::id.name(), what,
                           Private{std::string_view(error.what())});
        } catch (...) {
            jobLog().error("{} {}: {}", P::id.name(), what,
                           Private{std::string_view("an exception of an unknown type")});
        }
        return unexpectedFailure();
    }

    std::optional<Reading> sampleOnce() {
        std::lock_guard lock(providerMutex_);
        if (!provider_) {
            if (creationFailure_) {
                return Reading::unavailable(*creationFailure_);
            }
            return std::nullopt;
        }
        try {
            Sample sample = provider_->sample();
            return Reading::value(std::move(sample), MonotonicClock::now());
        } catch (const MetricError& error) {
            if (error.isNotReady()) {
                return std::nullopt;
            }
            return Reading::unavailable(error);
        } catch (...) {
            // A sampler must fail only with MetricError; anything else is a
            // bug in it, which the user sees as an unavailable reading.
            return Reading::unavailable(caught("sampler failed unexpectedly"));
        }
    }

    static const Logger& jobLog() {
        static const Logger logger(LogSubsystem::core, "sampling");
        return logger;
    }

    mutable std::mutex providerMutex_;
    std::unique_ptr<P> provider_;
    std::optional<MetricError> creationFailure_;  // why there is no provider
    mutable std::mutex continuationsMutex_;
    std::map<std::uint64_t, Continuation> continuations_;
    // Only touched by `fire`, which runs on the metric's serial queue.
    std::vector<Continuation> delivery_;
    Signpost signpost_;
};

}  // namespace quillmere
