#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "Core/MetricError.h"
#include "Core/MetricID.h"
#include "Core/MonotonicClock.h"
#include "Store/HistoryReader.h"
#include "Store/HistoryRecorder.h"
#include "tests/Store/StoreTestSupport.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere::testing {

// The samples a scripted provider hands out, one per tick: a sample, or an
// error. An empty script is not ready.
template <class S>
struct Script {
    std::mutex mutex;
    std::deque<std::variant<S, MetricError>> steps;

    void push(S sample) {
        std::lock_guard lock(mutex);
        steps.emplace_back(std::move(sample));
    }
    void fail(std::string reason = "gone") {
        std::lock_guard lock(mutex);
        steps.emplace_back(MetricError::unavailable(std::move(reason)));
    }
    S next() {
        std::lock_guard lock(mutex);
        if (steps.empty()) {
            throw MetricError::notReady();
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        if (auto* error = std::get_if<MetricError>(&step)) {
            throw *error;
        }
        return std::get<S>(std::move(step));
    }
};

// A provider of a real metric whose samples come from a script; Variant
// makes another provider type for the same metric.
template <class S, const MetricID& Id, int Variant = 0>
struct ScriptedProvider {
    using Sample = S;
    static constexpr MetricID id = Id;
    std::shared_ptr<Script<S>> script;

    S sample() { return script->next(); }
    void rebaseline() {}
};

// A scheduler on a manual executor and a real recorder on the same executor
// over a temporary folder, with the catalogue's keys (battery included).
class RecordingHarness : public SchedulerHarness {
public:
    static constexpr double startTime = 1'699'999'980;

    explicit RecordingHarness(std::vector<SeriesKey> keys);
    ~RecordingHarness();

    void startRecorder();
    // One sampling interval of virtual time, and everything it causes.
    void tick();

    // Every event, written or not, by start.
    std::vector<HistoryEvent> events();
    // The events in the database only.
    std::vector<HistoryEvent> storedEvents();
    // The values recorded for the key so far, oldest first (each reading
    // makes one point of the in-memory ring).
    std::vector<float> values(const SeriesKey& key);
    ProcessWindowSummary processSummary();

    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    std::shared_ptr<FakeWallClock> clock = std::make_shared<FakeWallClock>(startTime);
    std::shared_ptr<FakeClockChanges> clockChanges = std::make_shared<FakeClockChanges>();
    std::shared_ptr<HistoryRecorder> recorder;
    std::shared_ptr<HistoryReader> reader = HistoryReader::make(location, executor);
};

}  // namespace quillmere::testing
