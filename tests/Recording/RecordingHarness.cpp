/*
 * Drives a real history recorder on a manually run executor, so that tests control time and read
 * results back synchronously. Queries that reply through a callback are awaited by running that
 * executor. A test starts the recorder, ticks, and then asks for events, values or summaries.
 */
#include "tests/Recording/RecordingHarness.h"

#include <algorithm>
#include <chrono>

namespace quillmere::testing {

RecordingHarness::RecordingHarness(std::vector<SeriesKey> keys) {
    // Leaves recorder null, so startRecorder, values and processSummary must not be called on such
    // a harness.
    if (keys.empty()) {
        return;  // the test makes its own recorders
    }
    HistoryRecorder::Environment environment;
    environment.executor = executor;
    environment.clockChanges = clockChanges;
    environment.boot = "test-boot";
    recorder = HistoryRecorder::make(
        std::move(keys), location, clock, [] { return MonotonicClock::now(); }, timers,
        environment);
}

RecordingHarness::~RecordingHarness() {
    // Dropped first, so that work it leaves on the executor runs while the other members still
    // exist.
    recorder.reset();
    executor->runUntilIdle();
}

void RecordingHarness::startRecorder() {
    recorder->start();
    executor->runUntilIdle();
}

void RecordingHarness::tick() {
    // The wall clock moves before the executor, so samples taken in this tick carry the new time.
    clock->advance(10);
    executor->advance(std::chrono::seconds(10));
    executor->runUntilIdle();
}

std::vector<HistoryEvent> RecordingHarness::storedEvents() {
    if (!location.hasHistory()) {
        return {};
    }
    return await<StoreResult<std::vector<HistoryEvent>>>(
               executor, [&](auto reply) { reader->events(0, 1e12, reply); })
        .value();
}

std::vector<HistoryEvent> RecordingHarness::events() {
    std::vector<HistoryEvent> pending;
    if (recorder) {
        pending = await<std::vector<HistoryEvent>>(
            executor, [&](auto reply) { recorder->pendingEvents(reply); });
    }
    const auto stored = storedEvents();
    auto all = HistoryEvent::merge(stored, pending, 0);
    // Stable, so events with equal starts keep the order the merge gave them.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return all;
}

std::vector<float> RecordingHarness::values(const SeriesKey& key) {
    const auto handle = recorder->handle(key);
    // A key the recorder does not know looks the same as one without readings.
    if (!handle) {
        return {};
    }
    const auto points = await<std::vector<HistoryPoint>>(
        executor, [&](auto reply) { recorder->recentPoints(*handle, 0, reply); });
    std::vector<float> result;
    for (const auto& point : points) {
        result.push_back(point.avg);
    }
    return result;
}

ProcessWindowSummary RecordingHarness::processSummary() {
    return await<ProcessWindowSummary>(executor, [&](auto reply) {
        recorder->pendingProcessSummary(0, 1e12, reply);
    });
}

}  // namespace quillmere::testing
