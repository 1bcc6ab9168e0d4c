/*
 * Recomputes a metric's sampling interval when its subscribers or the system conditions change,
 * and starts, retimes, pauses or drops its timer to match. Work on the entries is posted to the
 * actor, so they need no lock, and the private methods must run there. reschedule starts and
 * pauses timers, while unsubscribe drops one with its last subscriber. Both then call
 * updateActivity, which derives the process activity from the entries' running intervals.
 */
#include "Core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "Platform/SerialQueue.h"

namespace quillmere {

// Rounds to the nearest tick of Duration, halves away from zero: 1000 ticks give 150, and 10 ticks
// give 1.5, so 2.
Duration Scheduler::leeway(Duration interval) {
    return Duration(static_cast<Duration::rep>(
        std::llround(static_cast<double>(interval.count()) * leewayFraction)));
}

std::shared_ptr<Scheduler> Scheduler::create(
    std::shared_ptr<const SamplingTimerFactory> timerFactory,
    std::shared_ptr<ActivityGuard> activity, std::shared_ptr<Executor> actor) {
    if (!actor) {
        actor = SerialQueue::make("com.kestrova.quillmere.scheduler");
    }
    // Shared ownership is required, as the posted closures call shared_from_this to keep the
    // scheduler alive until they have run.
    return std::make_shared<Scheduler>(Passkey{}, std::move(timerFactory), std::move(activity),
                                       std::move(actor));
}

Scheduler::Scheduler(Passkey, std::shared_ptr<const SamplingTimerFactory> timerFactory,
                     std::shared_ptr<ActivityGuard> activity, std::shared_ptr<Executor> actor)
    : timerFactory_(std::move(timerFactory)),
      activity_(std::move(activity)),
      actor_(std::move(actor)),
      logger_(LogSubsystem::core, "scheduler"),
      signpost_(LogSubsystem::core, "scheduler") {}

void Scheduler::updateConditions(SystemConditions conditions) {
    actor_->post([self = shared_from_this(), conditions] {
        if (conditions == self->conditions_) {
            return;
        }
        self->conditions_ = conditions;
        self->logger_.info("Conditions: displayAsleep={} locked={} sessionActive={} lowPower={}",
                           conditions.displayAsleep, conditions.screenLocked,
                           conditions.sessionActive, conditions.lowPowerMode);
        // The ids are copied first so that no map iterator is held while reschedule looks up and
        // changes entries.
        std::vector<MetricID> ids;
        ids.reserve(self->entries_.size());
        for (const auto& [id, entry] : self->entries_) {
            ids.push_back(id);
        }
        for (const auto& id : ids) {
            self->reschedule(id);
        }
    });
}

void Scheduler::activeMetrics(std::shared_ptr<Executor> replyOn,
                              std::function<void(std::vector<ActiveMetric>)> completion) {
    actor_->post([self = shared_from_this(), replyOn = std::move(replyOn),
                  completion = std::move(completion)]() mutable {
        // The list is built here, still on the actor, when the closure's captures are initialised;
        // only the finished copy crosses to replyOn.
        replyOn->post(
            [metrics = self->listActiveMetrics(), completion = std::move(completion)]() mutable {
                completion(std::move(metrics));
            });
    });
}

std::vector<Scheduler::ActiveMetric> Scheduler::listActiveMetrics() const {
    std::vector<ActiveMetric> metrics;
    metrics.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) {
        metrics.push_back({id, static_cast<int>(entry.subscribers.size()), entry.running});
    }
    // The hash map has no stable order, so sorting keeps the list the same from call to call.
    std::sort(metrics.begin(), metrics.end(),
              [](const ActiveMetric& a, const ActiveMetric& b) { return a.id < b.id; });
    return metrics;
}

void Scheduler::logDifferentProvider(MetricID id) const {
    logger_.error("{} is already sampled by a different provider type", id.name());
}

void Scheduler::unsubscribe(MetricID id, std::uint64_t token) {
    auto it = entries_.find(id);
    // Tokens come from a counter and are not reused, so a repeated or late call finds nothing to
    // erase and cannot hit a newer subscriber.
    if (it == entries_.end() || it->second.subscribers.erase(token) == 0) {
        return;
    }
    Entry& entry = it->second;
    entry.job->removeContinuation(token);
    // The one who left may have set the shortest interval, or been the only one not paused, so the
    // rest are judged again.
    if (!entry.subscribers.empty()) {
        reschedule(id);
        return;
    }
    entry.timer->cancel();
    // Erasing must come before updateActivity, which would otherwise still count this entry as
    // running. `entry` dangles from here on.
    entries_.erase(it);
    logger_.info("Stopped sampling {}: no subscribers", id.name());
    signpost_.event("timer.stop");
    updateActivity();
}

void Scheduler::reschedule(MetricID id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        return;
    }
    Entry& entry = it->second;
    // The flag is used up by the first call even if that call ends paused, so a start held back
    // that way later counts as a resume.
    const bool freshProvider = std::exchange(entry.freshProvider, false);

    std::optional<Duration> interval;
    for (const auto& [token, subscriber] : entry.subscribers) {
        const Cadence cadence = CadencePolicy::cadence(subscriber.kind, conditions_);
        if (cadence.isPaused()) {
            continue;
        }
        // The multiplier applies before the comparison: with a multiplier of 2, intervals of 2 s
        // and 5 s become 4 s and 10 s, and 4 s wins.
        const Duration candidate = subscriber.interval * cadence.multiplier;
        if (!interval || candidate < *interval) {
            interval = candidate;
        }
    }

    // No interval means that every subscriber is paused. The entry and its job stay, ready to
    // resume.
    if (!interval) {
        if (!entry.running) {
            return;
        }
        entry.timer->cancel();
        entry.running.reset();
        logger_.info("Paused sampling {}", id.name());
        signpost_.event("timer.pause");
        updateActivity();
        return;
    }

    // A subscriber that joins with a longer interval ends up here, leaving the timer undisturbed.
    if (entry.running == interval) {
        return;
    }
    if (!entry.running && !freshProvider) {
        // Resuming after a pause (or a first start held back while the user
        // was away): the first tick must not measure across the gap.
        entry.timer->perform([job = entry.job] { job->rebaseline(); });
    }
    // Going from one running interval to another arrives here without a rebaseline, since sampling
    // had not stopped.
    entry.timer->schedule(*interval, leeway(*interval));
    entry.running = interval;
    logger_.info("Sampling {} every {}", id.name(), secondsText(*interval));
    signpost_.event("timer.start");
    updateActivity();
}

void Scheduler::updateActivity() {
    const bool wanted = std::any_of(entries_.begin(), entries_.end(), [](const auto& pair) {
        return pair.second.running.has_value();
    });
    // The guard is told only of changes between nothing running and something running, not of each
    // timer that starts or stops.
    if (wanted == activityHeld_) {
        return;
    }
    activityHeld_ = wanted;
    activity_->setActive(wanted);
}

}  // namespace quillmere
