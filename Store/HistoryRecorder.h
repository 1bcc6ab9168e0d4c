#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Duration.h"
#include "Core/MetricRingBuffer.h"
#include "Core/SamplingTimer.h"
#include "Core/Signpost.h"
#include "Platform/Executor.h"
#include "Platform/LatestChannel.h"
#include "Platform/Logger.h"
#include "Platform/SystemClockChanges.h"
#include "Store/BucketAccumulator.h"
#include "Store/EventToken.h"
#include "Store/FileIdentity.h"
#include "Store/HistoryEvent.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryPoint.h"
#include "Store/HistoryState.h"
#include "Store/HistoryWriter.h"
#include "Store/PendingEvent.h"
#include "Store/ProcessActivity.h"
#include "Store/ProcessMinuteAccumulator.h"
#include "Store/ProcessWindowSummary.h"
#include "Store/Reply.h"
#include "Store/SeriesKey.h"
#include "Store/SeriesValue.h"
#include "Store/StoreResult.h"
#include "Store/WallClock.h"

namespace quillmere {

// The writing side of the history store. The history controller hands it,
// every ten seconds, the values of all recorded series, every process-list
// reading and the history events. It keeps the newest 3600 values of each
// series in memory, rolls values into ten-second buckets and process
// minutes, buffers events, and writes everything complete to the database in
// one transaction every 45 seconds and when it stops; it prunes rows older
// than 24 hours once an hour.
//
// An actor: every operation is posted to its own serial queue
// ("com.kestrova.quillmere.history", background priority) and its state is
// touched only there. Results come back through replies on the caller's
// executor. Recording, events and flushes never throw: failures are logged
// and lasting trouble shows in `state`.
//
// Values and process lists are the exception: `record` and
// `recordProcesses` leave them in an inbox under a lock of its own, and the
// next task that runs on the queue takes them first, in the order they came
// (every call, the periodic flush, a clock change, a stop and the quit). A
// window that samples every second hands the recording loops a reading every
// second, and a post for each woke the history's pool every second for work
// that waits for the flush anyway. While someone follows `changes` the
// inbox is taken at once, so a shown history still moves with the readings.
class HistoryRecorder : public std::enable_shared_from_this<HistoryRecorder> {
public:
    static constexpr const char* queueLabel = "com.kestrova.quillmere.history";
    static constexpr Duration flushInterval = std::chrono::seconds(45);
    static constexpr Duration flushLeeway = std::chrono::milliseconds(6750);
    static constexpr double pruneInterval = 3600;
    static constexpr int ringCapacity = 3600;
    static constexpr std::size_t processMinuteLimit = 30;

    using Monotonic = std::function<std::uint64_t()>;
    using Change = std::monostate;

    // What the platform provides, replaceable in tests.
    struct Environment {
        // The actor's queue; by default a serial queue of its own.
        std::shared_ptr<Executor> executor;
        // Notice of the wall clock being set; by default the system's.
        std::shared_ptr<SystemClockChanges> clockChanges;
        // The boot identifier stored with sessions; by default this boot's.
        std::optional<std::string> boot;
    };

    // Nothing is opened and no timer runs until start. Without a timer
    // factory the flush timer runs on the recorder's own queue (which must
    // then be a SerialQueue).
    static std::shared_ptr<HistoryRecorder> make(
        std::vector<SeriesKey> keys, HistoryLocation location,
        std::shared_ptr<const WallClock> clock, Monotonic monotonic,
        std::shared_ptr<const SamplingTimerFactory> timerFactory = nullptr,
        Environment environment = {});

    HistoryRecorder(std::vector<SeriesKey> keys, HistoryLocation location,
                    std::shared_ptr<const WallClock> clock, Monotonic monotonic,
                    std::shared_ptr<const SamplingTimerFactory> timerFactory,
                    Environment environment);
    ~HistoryRecorder();

    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // --- Any thread, synchronous: the key list never changes. ---

    const std::vector<SeriesKey>& keys() const { return keys_; }
    // The first key equal to `key` in all five fields.
    std::optional<SeriesHandle> handle(const SeriesKey& key) const;

    // --- Readable state. ---

    void state(Reply<HistoryState> done) const;
    void recordingSince(Reply<std::optional<double>> done) const;
    void recordsProcesses(Reply<bool> done) const;

    // A stream with one element whenever buffered history changed; nothing
    // is sent at subscription. Cancelling or dropping it forgets it.
    LatestReceiver<Change> changes();
    // A stream of every new state; nothing is sent at subscription.
    LatestReceiver<HistoryState> states();

    // --- Lifecycle. ---

    // Begins recording; only from the stopped state. Never fails: an unusable
    // database shows as the readOnly or failed state.
    void start(Reply<> done = {});
    // Ends recording with a final flush; nothing when stopped. Pausing
    // records a recordingPaused event first.
    void stop(bool pausing, Reply<> done = {});
    // Stops the recorder (without pausing) and blocks the calling thread
    // until the stop finished or `milliseconds` passed. Call it from outside
    // the recorder's queue. After a time-out the stop still runs to its end:
    // the work holds the recorder, so nothing it touches goes away under it.
    void flushAtQuit(int milliseconds);
    // Forgets everything buffered, deletes the history files and, when
    // running, opens a new empty database.
    void deleteAll(Reply<StoreOutcome> done = {});
    // Switches process-minute recording; off discards unwritten minutes.
    void setRecordsProcesses(bool on, Reply<> done = {});
    // Discards buffered process minutes and erases all stored process data.
    void eraseProcessHistory(Reply<StoreOutcome> done = {});
    // The same erase without a recorder, on the database at `location`.
    // Synchronous: callers run it off the main thread. Throws StoreError.
    static void eraseProcessHistory(const HistoryLocation& location);

    // --- Recording (nothing while stopped). ---

    void record(std::vector<SeriesValue> values, std::uint64_t at);
    void recordProcesses(std::vector<ProcessActivity> processes, std::uint64_t at);
    // An instant event at `at`, or now.
    void recordEvent(EventKind kind, std::int64_t severity, std::optional<double> at = {});
    // Opens an event of the kind now unless one is open (durations only).
    void beginEvent(EventKind kind, std::int64_t severity);
    // Ends the open event of the kind now; works in every state.
    void endEvent(EventKind kind);
    // Opens an event identified by a new token; no token while stopped.
    void openEvent(EventKind kind, std::int64_t severity, std::optional<SeriesKey> series,
                   std::optional<EventPayload> payload, std::optional<double> at,
                   Reply<std::optional<EventToken>> done = {});
    // Ends the token's open event at `at` (never before its start), or now;
    // a payload replaces the event's. Works in every state.
    void closeEvent(EventToken token, std::optional<EventPayload> payload = {},
                    std::optional<double> at = {});

    // --- What the database does not hold yet. ---

    void recentPoints(SeriesHandle handle, double since, Reply<std::vector<HistoryPoint>> done);
    void pendingPoints(SeriesHandle handle, double since, Reply<std::vector<HistoryPoint>> done);
    void pendingEvents(Reply<std::vector<HistoryEvent>> done);
    void pendingProcessSummary(double from, double to, Reply<ProcessWindowSummary> done);

    // --- Flushing and the clock. ---

    // Writes what is closed now (the controller calls it before sleep).
    void flush(Reply<> done = {});
    // Compares the wall clock with the anchor again (after wake); answers
    // the wall time now.
    void resyncClock(Reply<double> done = {});

private:
    struct SessionRollover {
        double end;
        double start;
    };

    using Work = std::function<void(HistoryRecorder&)>;

    // Posts `work` to the recorder's queue. The task holds the recorder
    // until it ran, as an awaited actor call does, and takes the inbox
    // first, so that `work` comes after every value recorded before it.
    template <class Task>
    void enqueue(Task work) const {
        auto self = std::const_pointer_cast<HistoryRecorder>(shared_from_this());
        std::uint64_t ticket = 0;
        {
            std::lock_guard lock(inboxMutex_);
            ticket = ++self->posted_;
        }
        executor_->post([self = std::move(self), work = std::move(work), ticket]() mutable {
            self->takeInbox(ticket);
            work(*self);
            self->ran_ = ticket;
        });
    }

    // Leaves `work` in the inbox; posts a task only while someone follows
    // the changes (for the first work of an empty inbox) or when the inbox
    // reached its limit.
    void keep(Work work);
    // On the queue: runs, in the order it came, the inbox's work left after
    // every task posted before the one with `ticket` (none: before every
    // task that ran so far, for the tasks the timer and the clock post).
    void takeInbox(std::optional<std::uint64_t> ticket = std::nullopt);
    // On the queue, after the change streams changed.
    void followersChanged() { prompt_ = !continuations_.empty(); }

    template <class T, class Map>
    static LatestReceiver<T> subscribeStream(const std::shared_ptr<HistoryRecorder>& recorder,
                                             std::uint64_t id, Map HistoryRecorder::*map);

    // Everything below runs on the recorder's queue.
    void setState(HistoryState state);
    void notifyChanges();
    double checkClock();
    double wallTime(std::uint64_t monotonic) const;

    void startIsolated();
    void stopIsolated(bool pausing);
    // Whether closed buckets, process minutes or changed events still wait
    // for a write (after a stop: whether its final write failed).
    bool holdsUnwrittenData() const;
    StoreOutcome deleteAllIsolated();
    void setRecordsProcessesIsolated(bool on);
    StoreOutcome eraseProcessHistoryIsolated();

    void recordIsolated(const std::vector<SeriesValue>& values, std::uint64_t at);
    void recordProcessesIsolated(const std::vector<ProcessActivity>& processes, std::uint64_t at);
    void recordEventIsolated(EventKind kind, std::int64_t severity, std::optional<double> at);
    void beginEventIsolated(EventKind kind, std::int64_t severity);
    void endEventIsolated(EventKind kind);
    std::optional<EventToken> openEventIsolated(EventKind kind, std::int64_t severity,
                                                const std::optional<SeriesKey>& series,
                                                std::optional<EventPayload> payload,
                                                std::optional<double> at);
    void closeEventIsolated(EventToken token, std::optional<EventPayload> payload,
                            std::optional<double> at);
    std::optional<std::size_t> openEventIndex(EventKind kind) const;
    void dropOverflowBuckets();

    std::vector<HistoryPoint> recentPointsIsolated(SeriesHandle handle, double since) const;
    std::vector<HistoryPoint> pendingPointsIsolated(SeriesHandle handle, double since) const;
    std::vector<HistoryEvent> pendingEventsIsolated() const;
    ProcessWindowSummary pendingProcessSummaryIsolated(double from, double to) const;

    void openDatabase(bool announce);
    void commit(bool final);
    void writeTransaction(const std::vector<std::size_t>& dirty, bool due, bool final, double now,
                          std::vector<std::pair<std::size_t, std::int64_t>>& inserted,
                          std::int64_t& deleted);
    void writeEvent(std::size_t index, std::vector<std::pair<std::size_t, std::int64_t>>& inserted);
    void cleanUp(std::int64_t deleted, Connection& db, double now);
    void forgetRows();
    // Forgets the row of every held event that the database does not hold
    // as that event (same id, start and kind).
    void forgetRowsNotIn(Connection& db);
    void keepOnlyOpenDurationEvents();

    // Fixed at creation; read from any thread.
    const std::vector<SeriesKey> keys_;
    const HistoryLocation location_;
    const std::shared_ptr<const WallClock> clock_;
    const Monotonic monotonic_;
    const std::shared_ptr<Executor> executor_;
    const std::shared_ptr<SystemClockChanges> clockChanges_;
    const std::shared_ptr<const SamplingTimerFactory> timerFactory_;
    const std::string boot_;
    const std::int64_t closedLimit_;
    const Logger logger_;
    const Signpost signpost_;
    std::atomic<std::uint64_t> nextStreamID_{1};

    // Work waiting for the next task on the queue; see keep. The limit bounds
    // what waits when nothing runs on the queue for long (a stopped
    // recorder has no flush timer).
    static constexpr std::size_t inboxLimit = 1024;
    struct Kept {
        // How many tasks were posted before it: it runs after them.
        std::uint64_t after;
        Work work;
    };
    mutable std::mutex inboxMutex_;  // guards inbox_ and posted_
    std::vector<Kept> inbox_;
    std::uint64_t posted_ = 0;
    // The ticket of the last posted task that ran; touched on the queue.
    std::uint64_t ran_ = 0;
    // Whether a change stream is followed: its work is taken at once.
    std::atomic<bool> prompt_{false};

    // Touched only on the recorder's queue.
    HistoryState state_ = HistoryState::stopped();
    std::optional<double> recordingSince_;
    bool recordsProcesses_ = false;
    std::shared_ptr<SamplingTimer> timer_;
    std::vector<std::unique_ptr<MetricRingBuffer>> rings_;
    std::vector<std::uint64_t> lastTimestamp_;
    BucketAccumulator accumulator_;
    std::uint64_t anchorMono_ = 0;
    double anchorWall_ = 0;
    std::optional<SessionRollover> sessionRollover_;
    ProcessMinuteAccumulator processes_;
    std::uint64_t lastProcessTimestamp_ = 0;
    std::vector<PendingEvent> events_;
    std::uint64_t nextToken_ = 0;
    std::unique_ptr<HistoryWriter> writer_;
    std::optional<FileIdentity> rowsFile_;
    double lastPrune_ = -std::numeric_limits<double>::infinity();
    std::map<std::uint64_t, std::shared_ptr<LatestChannel<Change>>> continuations_;
    std::map<std::uint64_t, std::shared_ptr<LatestChannel<HistoryState>>> stateContinuations_;
    std::unique_ptr<SystemClockChanges::Observation> clockObserver_;
};

}  // namespace quillmere
