#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "App/Recording/HistoryTransition.h"
#include "App/Recording/RecordingHandle.h"
#include "App/Recording/RecordingLoop.h"
#include "App/Recording/SeriesExtractor.h"
#include "Core/MetricProvider.h"
#include "Core/Scheduler.h"
#include "Platform/Executor.h"
#include "Store/HistoryRecorder.h"
#include "Store/SeriesKey.h"

namespace quillmere {

// One entry of the recorded-series catalogue: the provider to sample, the
// series each reading feeds, and for the thermal and battery readings how a
// change of state becomes a history event. The catalogue is data and
// closures only; it reads nothing from the system itself.
struct RecordedMetric {
    // Told on the loop queue when the entry's sampler cannot read its metric
    // (with the sampler's reason) and when it reads again (none).
    using Availability = std::function<void(std::optional<std::string> reason)>;
    // (scheduler, recorder, loop queue, availability) → the running loop. A
    // null loop queue means the shared recording queue.
    using Start =
        std::function<RecordingHandle(std::shared_ptr<Scheduler>, std::shared_ptr<HistoryRecorder>,
                                      std::shared_ptr<Executor>, Availability)>;

    // (scheduler, loop queue, availability) → one reading taken only to
    // tell whether the entry's sampler can read its metric here.
    using Probe = std::function<RecordingHandle(std::shared_ptr<Scheduler>,
                                                std::shared_ptr<Executor>, Availability)>;

    std::vector<SeriesKey> keys;  // the extractors' keys, in extractor order
    // The series this system never gives a value, with why.
    std::unordered_map<SeriesKey, std::string> unavailableReasons;
    Start start;
    Probe probe;

    template <MetricProvider P>
    static RecordedMetric make(
        std::function<P()> makeProvider,
        std::vector<SeriesExtractor<typename P::Sample>> extractors,
        typename RecordingLoop<P>::Condition condition = {},
        typename RecordingLoop<P>::Transition transition = {});

    // Eight entries, nine with a battery, in catalogue order: CPU load, CPU
    // clusters, memory, network, power, thermal state, GPU, disk, battery.
    static std::vector<RecordedMetric> catalog(bool hasBattery);

    // The keys of all entries, entries in order and each entry's keys in its
    // own order: the recorder's key list, so a key's position is its handle.
    static std::vector<SeriesKey> joinedKeys(const std::vector<RecordedMetric>& metrics);

    // The one serial queue, at background priority, on which every loop
    // takes its readings.
    static std::shared_ptr<Executor> recordingQueue();
};

template <MetricProvider P>
RecordedMetric RecordedMetric::make(std::function<P()> makeProvider,
                                    std::vector<SeriesExtractor<typename P::Sample>> extractors,
                                    typename RecordingLoop<P>::Condition condition,
                                    typename RecordingLoop<P>::Transition transition) {
    RecordedMetric metric;
    metric.keys.reserve(extractors.size());
    for (const auto& extractor : extractors) {
        metric.keys.push_back(extractor.key);
        if (extractor.unavailableReason) {
            metric.unavailableReasons.emplace(extractor.key, *extractor.unavailableReason);
        }
    }
    auto entry = std::make_shared<const typename RecordingLoop<P>::Entry>(
        typename RecordingLoop<P>::Entry{std::move(makeProvider), std::move(extractors),
                                         std::move(condition), std::move(transition)});
    metric.start = [entry](std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<HistoryRecorder> recorder,
                           std::shared_ptr<Executor> loopQueue, Availability availability) {
        if (!loopQueue) {
            loopQueue = recordingQueue();
        }
        return RecordingLoop<P>::start(*entry, std::move(scheduler), std::move(recorder),
                                       std::move(loopQueue), std::move(availability));
    };
    metric.probe = [entry](std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<Executor> loopQueue, Availability availability) {
        if (!loopQueue) {
            loopQueue = recordingQueue();
        }
        return RecordingLoop<P>::probe(*entry, std::move(scheduler), std::move(loopQueue),
                                       std::move(availability));
    };
    return metric;
}

}  // namespace quillmere
