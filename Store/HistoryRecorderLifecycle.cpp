// Starting, stopping, quitting, deleting and erasing.
#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "Core/LogSubsystem.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistorySchema.h"

namespace quillmere {
namespace {

const char* const walKeptLine =
    "Process names erased; a reader kept the WAL from emptying until the next checkpoint";

constexpr double everything = std::numeric_limits<double>::infinity();

// A one-shot signal the quitting thread waits on with a deadline. Whether
// the wait gave up first is decided under the lock, so exactly one side
// says how the flush ended: the waiter when it finished in time, the flush
// itself when it finished after the waiter had gone.
class Latch {
public:
    // Whether the waiter had already given up.
    bool signal() {
        bool late = false;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            late = abandoned_;
        }
        changed_.notify_all();
        return late;
    }
    bool waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return done_; })) {
            return true;
        }
        abandoned_ = true;
        return false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool abandoned_ = false;
};

}  // namespace

void HistoryRecorder::start(Reply<> done) {
    enqueue([done = std::move(done)](HistoryRecorder& self) {
        self.startIsolated();
        done();
    });
}

void HistoryRecorder::startIsolated() {
    if (!state_.isStopped()) {
        return;
    }
    accumulator_ = BucketAccumulator(keys_.size(), closedLimit_);
    processes_ = ProcessMinuteAccumulator();
    lastProcessTimestamp_ = 0;
    checkClock();
    recordingSince_ = anchorWall_;
    openDatabase(true);

    // The timer and the clock observer hold the recorder weakly and only
    // post: whatever thread they run on never ends up destroying it.
    std::weak_ptr<HistoryRecorder> weak = shared_from_this();
    auto executor = executor_;
    timer_ = timerFactory_->makeTimer("history.flush", [weak, executor] {
        executor->post([weak] {
            if (auto self = weak.lock()) {
                self->takeInbox();
                self->commit(false);
            }
        });
    });
    timer_->schedule(flushInterval, flushLeeway);
    clockObserver_ = clockChanges_->observe([weak, executor] {
        executor->post([weak] {
            if (auto self = weak.lock()) {
                // Values read before the step belong to the old anchor.
                self->takeInbox();
                self->checkClock();
            }
        });
    });
    logger_.info("History recording started ({} series)", keys_.size());
}

void HistoryRecorder::stop(bool pausing, Reply<> done) {
    enqueue([pausing, done = std::move(done)](HistoryRecorder& self) {
        self.stopIsolated(pausing);
        done();
    });
}

void HistoryRecorder::stopIsolated(bool pausing) {
    if (state_.isStopped()) {
        return;
    }
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    clockObserver_.reset();
    const double now = checkClock();
    if (pausing) {
        recordEventIsolated(EventKind::recordingPaused, 0, now);
    }
    for (auto& event : events_) {
        if (hasDuration(event.kind) && !event.end) {
            event.end = now;
            event.dirty = true;
        }
    }
    accumulator_.closeAll();
    processes_.closeCurrent();
    commit(true);
    writer_.reset();
    setState(HistoryState::stopped());
    recordingSince_.reset();
    notifyChanges();
    logger_.info("History recording stopped");
}

void HistoryRecorder::flushAtQuit(int milliseconds) {
    auto stopped = std::make_shared<Latch>();
    // The posted work holds the recorder: after a time-out the stop still
    // runs to its end on the recorder's queue with everything it touches,
    // and the app waits for the shared queues before it exits. So a time-out
    // only means the quit went on without waiting; whether the data was
    // written is said when the stop ends.
    enqueue([stopped](HistoryRecorder& self) {
        self.stopIsolated(false);
        const bool unwritten = self.holdsUnwrittenData();
        if (!stopped->signal()) {
            return;
        }
        if (unwritten) {
            self.logger_.error(
                "History flush at quit finished after the wait; some data could not be written");
        } else {
            self.logger_.info(
                "History flush at quit finished after the wait; everything was written");
        }
    });
    if (!stopped->waitFor(std::chrono::milliseconds(std::max(milliseconds, 0)))) {
        logger_.info(
            "History flush at quit is taking more than {} ms; quitting goes on while it finishes",
            std::max(milliseconds, 0));
    }
}

bool HistoryRecorder::holdsUnwrittenData() const {
    return !accumulator_.closed.empty() || !processes_.closed.empty() ||
           std::any_of(events_.begin(), events_.end(), [](const auto& e) { return e.dirty; });
}

void HistoryRecorder::deleteAll(Reply<StoreOutcome> done) {
    enqueue([done = std::move(done)](HistoryRecorder& self) { done(self.deleteAllIsolated()); });
}

StoreOutcome HistoryRecorder::deleteAllIsolated() {
    const bool running = !state_.isStopped();
    writer_.reset();
    events_.clear();
    accumulator_ = BucketAccumulator(keys_.size(), closedLimit_);
    processes_ = ProcessMinuteAccumulator();
    lastProcessTimestamp_ = 0;
    for (auto& ring : rings_) {
        ring->removeAll();
    }
    std::fill(lastTimestamp_.begin(), lastTimestamp_.end(), 0);

    StoreOutcome failure;
    try {
        location_.deleteFiles();
    } catch (const StoreError& error) {
        failure = error;
    }
    if (running) {
        recordingSince_ = checkClock();
        openDatabase(false);
    }
    notifyChanges();
    return failure;
}

void HistoryRecorder::setRecordsProcesses(bool on, Reply<> done) {
    enqueue([on, done = std::move(done)](HistoryRecorder& self) {
        self.setRecordsProcessesIsolated(on);
        done();
    });
}

void HistoryRecorder::setRecordsProcessesIsolated(bool on) {
    recordsProcesses_ = on;
    if (on) {
        return;
    }
    processes_ = ProcessMinuteAccumulator();
    lastProcessTimestamp_ = 0;
    notifyChanges();
}

void HistoryRecorder::eraseProcessHistory(Reply<StoreOutcome> done) {
    enqueue([done = std::move(done)](HistoryRecorder& self) {
        done(self.eraseProcessHistoryIsolated());
    });
}

StoreOutcome HistoryRecorder::eraseProcessHistoryIsolated() {
    processes_ = ProcessMinuteAccumulator();
    lastProcessTimestamp_ = 0;
    StoreOutcome failure;
    try {
        location_.removeCorruptCopies(everything);
        if (writer_) {
            if (!writer_->eraseProcesses()) {
                logger_.error("{}", walKeptLine);
            }
        } else if (!state_.isReadOnly()) {
            eraseProcessHistory(location_);
        }
    } catch (const StoreError& error) {
        failure = error;
    }
    notifyChanges();
    return failure;
}

void HistoryRecorder::eraseProcessHistory(const HistoryLocation& location) {
    location.removeCorruptCopies(everything);
    if (!location.databaseExists()) {
        return;
    }
    auto db = location.openDatabase(HistoryMigrations(), true, SystemWallClock().now());
    // The open may just have moved a damaged file aside.
    location.removeCorruptCopies(everything);
    HistoryWriter writer(std::move(db), {});
    if (!writer.eraseProcesses()) {
        Logger(LogSubsystem::store, "recorder").error("{}", walKeptLine);
    }
}

}  // namespace quillmere
