#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Core/ActivityGuard.h"
#include "Core/CadencePolicy.h"
#include "Core/Duration.h"
#include "Core/LogSubsystem.h"
#include "Core/MetricID.h"
#include "Core/MetricProvider.h"
#include "Core/MetricReading.h"
#include "Core/SamplingJob.h"
#include "Core/SamplingTimer.h"
#include "Core/Signpost.h"
#include "Core/SubscriptionKind.h"
#include "Core/SystemConditions.h"
#include "Platform/Executor.h"
#include "Platform/LatestChannel.h"
#include "Platform/Logger.h"

namespace quillmere {

// Decides what is sampled and how often: one sampling job per subscribed
// metric, its timer at the shortest interval among eligible subscribers,
// interactive subscribers paused while the user is away, every interval
// doubled in Low Power Mode, a rebaseline when sampling resumes, and a process
// activity held while anything runs.
//
// An actor: every operation runs on its own executor, one at a time. Calls
// return at once; their effects follow in call order.
class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    // A subscriber's end of its stream; cancelling it, or dropping it, ends
    // the subscription.
    template <class Sample>
    using Stream = LatestReceiver<MetricReading<Sample>>;

    struct Subscriber {
        Duration interval;
        SubscriptionKind kind;
    };

    struct Entry {
        std::shared_ptr<AnySamplingJob> job;
        std::shared_ptr<SamplingTimer> timer;
        std::map<std::uint64_t, Subscriber> subscribers;
        std::optional<Duration> running;
        bool freshProvider = true;
    };

    struct ActiveMetric {
        MetricID id;
        int subscribers;
        std::optional<Duration> interval;  // absent while paused
        friend bool operator==(const ActiveMetric&, const ActiveMetric&) = default;
    };

    static constexpr double leewayFraction = 0.15;
    static Duration leeway(Duration interval);

    // `actor` runs the scheduler's operations; by default a serial queue of
    // its own on the sampling pool.
    static std::shared_ptr<Scheduler> create(
        std::shared_ptr<const SamplingTimerFactory> timerFactory,
        std::shared_ptr<ActivityGuard> activity, std::shared_ptr<Executor> actor = nullptr);

    void updateConditions(SystemConditions conditions);

    // A stream of the metric's readings that keeps only the newest one. The
    // subscription lasts until the consumer cancels the stream. `makeProvider`
    // may run on any thread; it runs once per job, for the first subscriber.
    template <MetricProvider P>
    Stream<typename P::Sample> subscribe(Duration interval, SubscriptionKind kind,
                                         std::function<P()> makeProvider);

    // One entry per sampled metric, sorted by name; delivered on `replyOn`.
    void activeMetrics(std::shared_ptr<Executor> replyOn,
                       std::function<void(std::vector<ActiveMetric>)> completion);

    struct Passkey {
        explicit Passkey() = default;
    };
    Scheduler(Passkey, std::shared_ptr<const SamplingTimerFactory> timerFactory,
              std::shared_ptr<ActivityGuard> activity, std::shared_ptr<Executor> actor);

private:
    template <MetricProvider P>
    void subscribeOnActor(Duration interval, SubscriptionKind kind, std::function<P()> makeProvider,
                          std::shared_ptr<LatestChannel<MetricReading<typename P::Sample>>> stream);

    void unsubscribe(MetricID id, std::uint64_t token);
    void reschedule(MetricID id);
    void updateActivity();
    std::vector<ActiveMetric> listActiveMetrics() const;
    void logDifferentProvider(MetricID id) const;

    std::shared_ptr<const SamplingTimerFactory> timerFactory_;
    std::shared_ptr<ActivityGuard> activity_;
    std::shared_ptr<Executor> actor_;
    Logger logger_;
    Signpost signpost_;
    // Everything below is touched only on the actor.
    std::unordered_map<MetricID, Entry> entries_;
    std::uint64_t nextToken_ = 0;
    SystemConditions conditions_ = SystemConditions::initial();
    bool activityHeld_ = false;
};

template <MetricProvider P>
Scheduler::Stream<typename P::Sample> Scheduler::subscribe(Duration interval, SubscriptionKind kind,
                                                           std::function<P()> makeProvider) {
    auto stream = LatestChannel<MetricReading<typename P::Sample>>::make();
    actor_->post([self = shared_from_this(), interval, kind, makeProvider = std::move(makeProvider),
                  stream]() mutable {
        self->subscribeOnActor<P>(interval, kind, std::move(makeProvider), std::move(stream));
    });
    return Stream<typename P::Sample>(std::move(stream));
}

template <MetricProvider P>
void Scheduler::subscribeOnActor(
    Duration interval, SubscriptionKind kind, std::function<P()> makeProvider,
    std::shared_ptr<LatestChannel<MetricReading<typename P::Sample>>> stream) {
    constexpr MetricID id = P::id;
    std::shared_ptr<SamplingJob<P>> job;
    bool created = false;

    if (auto it = entries_.find(id); it != entries_.end()) {
        job = std::dynamic_pointer_cast<SamplingJob<P>>(it->second.job);
        if (!job) {
            logDifferentProvider(id);
            stream->finish();
            return;
        }
    } else {
        job = std::make_shared<SamplingJob<P>>(Signpost(LogSubsystem::core, "sampling"));
        auto timer = timerFactory_->makeTimer(std::string(id.name()), [job] { job->fire(); });
        entries_.emplace(id, Entry{job, std::move(timer), {}, std::nullopt, true});
        created = true;
    }

    Entry& entry = entries_.at(id);
    const std::uint64_t token = nextToken_++;
    job->addContinuation(token, stream);
    if (created) {
        entry.timer->perform(
            [job, makeProvider = std::move(makeProvider)] { job->createProvider(makeProvider); });
    }
    entry.subscribers.emplace(token, Subscriber{interval, kind});

    stream->onTermination([weak = weak_from_this(), id, token](auto) {
        if (auto self = weak.lock()) {
            self->actor_->post([self, id, token] { self->unsubscribe(id, token); });
        }
    });
    reschedule(id);
}

}  // namespace quillmere
