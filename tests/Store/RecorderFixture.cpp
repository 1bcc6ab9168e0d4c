/*
 * Drives a HistoryRecorder by hand for the tests. Each helper calls the recorder and then runs the
 * manual executor, so the queued work is done before the test looks at the database. Questions to
 * the recorder go through await, which turns its reply callback into a return value.
 */
#include "tests/Store/RecorderFixture.h"

namespace quillmere::testing {

const SeriesKey RecorderFixture::cpu{"cpu", "total", "", "fraction", 0.0001};
const SeriesKey RecorderFixture::memory{"memory", "used", "", "bytes", 1};

std::shared_ptr<HistoryRecorder> RecorderFixture::makeRecorder(std::vector<SeriesKey> keys) {
    HistoryRecorder::Environment environment;
    environment.executor = executor;
    environment.clockChanges = clockChanges;
    environment.boot = "boot-test";
    // The lambda holds its own pointer to the shared counter, so the recorder sees each later
    // fetch_add.
    return HistoryRecorder::make(
        std::move(keys), location, clock, [mono = mono] { return mono->load(); }, timers,
        environment);
}

void RecorderFixture::pass(double seconds, double step) {
    while (seconds > 0) {
        // The last step is cut to what remains: 2.5 s runs as 1, 1 and 0.5. A step of zero would
        // loop forever.
        const double d = std::min(seconds, step);
        // Both clocks move before the executor, so a timer firing in this step reads the new time.
        clock->advance(d);
        mono->fetch_add(static_cast<std::uint64_t>(d * 1e9));
        executor->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(d * 1e9)));
        seconds -= d;
    }
}

void RecorderFixture::start() {
    recorder->start();
    executor->runUntilIdle();
}

void RecorderFixture::stop(bool pausing) {
    recorder->stop(pausing);
    executor->runUntilIdle();
}

void RecorderFixture::flush() {
    recorder->flush();
    executor->runUntilIdle();
}

HistoryState RecorderFixture::state() {
    return await<HistoryState>(executor, [&](auto reply) { recorder->state(reply); });
}

void RecorderFixture::record(std::vector<std::pair<std::int64_t, float>> values) {
    std::vector<SeriesValue> list;
    for (const auto& [index, value] : values) {
        list.push_back({SeriesHandle{index}, value});
    }
    // Readings carry monotonic time, not wall time.
    recorder->record(std::move(list), now());
    executor->runUntilIdle();
}

std::vector<HistoryEvent> RecorderFixture::pendingEvents() {
    return await<std::vector<HistoryEvent>>(executor,
                                            [&](auto reply) { recorder->pendingEvents(reply); });
}

std::optional<EventToken> RecorderFixture::openEvent(EventKind kind, std::optional<double> at,
                                                     std::optional<EventPayload> payload) {
    return await<std::optional<EventToken>>(executor, [&](auto reply) {
        recorder->openEvent(kind, 2, cpu, std::move(payload), at, reply);
    });
}

}  // namespace quillmere::testing
