#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Recording/HistoryTransition.h"
#include "App/Recording/RecordingHandle.h"
#include "App/Recording/SeriesExtractor.h"
#include "Core/MetricProvider.h"
#include "Core/Scheduler.h"
#include "Core/SubscriptionKind.h"
#include "Platform/Executor.h"
#include "Store/HistoryRecorder.h"

namespace quillmere {

// One catalogue entry's recording loop: a background subscription to the
// scheduler every 10 seconds whose readings become the entry's series values
// and, for entries that follow an on/off condition, history events.
//
// The loop does no bucketing or storage itself; it hands each reading to the
// recorder, the event first and then the values, both as posts to the
// recorder's serial queue, so they arrive in that order without the loop
// waiting for either.
template <MetricProvider P>
class RecordingLoop {
public:
    using Sample = typename P::Sample;
    using Condition = std::function<std::optional<bool>(const Sample&)>;
    using Transition =
        std::function<std::optional<HistoryTransition>(std::optional<bool> previous, bool current)>;

    // Told on the loop queue when the entry's readings come or go: the
    // sampler's unavailable reason when it cannot read the metric, none once
    // it reads again. Said once per change, not every reading.
    using Availability = std::function<void(std::optional<std::string> reason)>;

    static constexpr auto interval = std::chrono::seconds(10);

    struct Entry {
        std::function<P()> makeProvider;
        std::vector<SeriesExtractor<Sample>> extractors;
        Condition condition;
        Transition transition;
    };

    // Resolves the handles now (the recorder's key list is fixed), subscribes
    // and consumes the readings on `loopQueue`. The returned handle ends the
    // loop; so does the scheduler finishing the stream.
    static RecordingHandle start(const Entry& entry, std::shared_ptr<Scheduler> scheduler,
                                 std::shared_ptr<HistoryRecorder> recorder,
                                 std::shared_ptr<Executor> loopQueue,
                                 Availability availability = {}) {
        auto state = std::make_shared<State>();
        state->availability = std::move(availability);
        state->extractors = entry.extractors;
        state->condition = entry.condition;
        state->transition = entry.transition;
        state->handles.reserve(entry.extractors.size());
        for (const auto& extractor : entry.extractors) {
            state->handles.push_back(recorder->handle(extractor.key));
        }
        state->values.reserve(entry.extractors.size());
        state->recorder = std::move(recorder);
        state->scheduler = scheduler;

        auto stream = scheduler->template subscribe<P>(interval, SubscriptionKind::background,
                                                       entry.makeProvider);
        auto channel = stream.channel();
        // The consumer closure owns the loop's state; the channel drops it
        // when the stream is cancelled or has delivered its end.
        stream.consume(std::move(loopQueue), [state](MetricReading<Sample> reading) {
            state->handle(reading);
        });
        auto receiver = std::make_shared<Scheduler::Stream<Sample>>(std::move(stream));
        return RecordingHandle([receiver] { receiver->cancel(); },
                               [channel] { return channel->isTerminated(); });
    }

    // Readings for their availability alone, while nothing records: the first
    // that has a value or says the metric cannot be read here is told to
    // `availability` on `loopQueue`, as a loop would tell it, and ends the
    // subscription (a sampler that is not ready yet is waited for). The
    // returned handle ends it sooner.
    static RecordingHandle probe(const Entry& entry, std::shared_ptr<Scheduler> scheduler,
                                 std::shared_ptr<Executor> loopQueue, Availability availability) {
        auto stream = scheduler->template subscribe<P>(interval, SubscriptionKind::background,
                                                       entry.makeProvider);
        auto channel = stream.channel();
        std::weak_ptr<LatestChannel<MetricReading<Sample>>> weakChannel = channel;
        stream.consume(std::move(loopQueue), [weakChannel, availability = std::move(availability)](
                                                 MetricReading<Sample> reading) {
            const auto channel = weakChannel.lock();
            if (!channel || channel->isTerminated()) {
                return;
            }
            std::optional<std::string> reason;
            if (!reading.sample()) {
                const MetricError* error = reading.error();
                if (!error || !error->isUnavailable()) {
                    return;
                }
                reason = error->reason();
            }
            channel->cancel();
            availability(std::move(reason));
        });
        auto receiver = std::make_shared<Scheduler::Stream<Sample>>(std::move(stream));
        return RecordingHandle([receiver] { receiver->cancel(); },
                               [channel] { return channel->isTerminated(); });
    }

private:
    struct State {
        std::shared_ptr<Scheduler> scheduler;  // kept alive while the loop runs
        std::shared_ptr<HistoryRecorder> recorder;
        std::vector<SeriesExtractor<Sample>> extractors;
        std::vector<std::optional<SeriesHandle>> handles;
        Condition condition;
        Transition transition;
        std::vector<SeriesValue> values;
        std::optional<bool> previous;
        Availability availability;
        // The reason last told; none before the first reading.
        std::optional<std::optional<std::string>> told;

        void handle(const MetricReading<Sample>& reading) {
            const Sample* sample = reading.sample();
            if (!sample) {
                // Unavailable: a gap, and the condition stays as it was.
                if (const MetricError* error = reading.error(); error && error->isUnavailable()) {
                    tell(error->reason());
                }
                return;
            }
            tell(std::nullopt);
            values.clear();
            for (std::size_t i = 0; i < extractors.size(); ++i) {
                if (!handles[i]) {
                    continue;
                }
                if (auto value = extractors[i].value(*sample)) {
                    values.push_back(SeriesValue{*handles[i], *value});
                }
            }
            if (condition) {
                if (auto current = condition(*sample)) {
                    if (transition) {
                        if (auto change = transition(previous, *current)) {
                            apply(*change);
                        }
                    }
                    previous = current;
                }
            }
            // Always, also with no value: the recorder's own business.
            recorder->record(values, *reading.timestamp());
        }

        void tell(std::optional<std::string> reason) {
            if (!availability || (told && *told == reason)) {
                return;
            }
            told = reason;
            availability(std::move(reason));
        }

        void apply(const HistoryTransition& change) {
            switch (change.what) {
                case HistoryTransition::Case::record:
                    recorder->recordEvent(change.kind, change.severity);
                    break;
                case HistoryTransition::Case::begin:
                    recorder->beginEvent(change.kind, change.severity);
                    break;
                case HistoryTransition::Case::end:
                    recorder->endEvent(change.kind);
                    break;
            }
        }
    };
};

}  // namespace quillmere
