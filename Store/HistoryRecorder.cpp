// The recorder's state, construction, clock anchoring, streams and the
// actor plumbing.
#include "Store/HistoryRecorder.h"

#include <algorithm>
#include <cmath>

#include "Core/DispatchSamplingTimer.h"
#include "Core/LogSubsystem.h"
#include "Platform/Precondition.h"
#include "Platform/SerialQueue.h"
#include "Store/BootSession.h"
#include "Store/ClampedInt64.h"

namespace quillmere {
namespace {

std::shared_ptr<Executor> ownQueue(std::shared_ptr<Executor> executor) {
    if (executor) {
        return executor;
    }
    return SerialQueue::make(HistoryRecorder::queueLabel, QueuePriority::background);
}

// A given factory is used as it is. Otherwise the flush timer has to fire on the recorder's own
// queue, because the flush touches state that belongs to that queue.
std::shared_ptr<const SamplingTimerFactory> flushTimerFactory(
    std::shared_ptr<const SamplingTimerFactory> factory,
    const std::shared_ptr<Executor>& executor) {
    if (factory) {
        return factory;
    }
    auto queue = std::dynamic_pointer_cast<SerialQueue>(executor);
    QM_PRECONDITION(queue != nullptr,
                    "a recorder on an injected executor needs a timer factory of its own");
    return std::make_shared<DispatchSamplingTimerFactory>(std::move(queue));
}

}  // namespace

std::shared_ptr<HistoryRecorder> HistoryRecorder::make(
    std::vector<SeriesKey> keys, HistoryLocation location, std::shared_ptr<const WallClock> clock,
    Monotonic monotonic, std::shared_ptr<const SamplingTimerFactory> timerFactory,
    Environment environment) {
    return std::make_shared<HistoryRecorder>(std::move(keys), std::move(location), std::move(clock),
                                             std::move(monotonic), std::move(timerFactory),
                                             std::move(environment));
}

// Members are initialized in the order the header declares them, and several depend on earlier
// ones: timerFactory_ reads executor_, while closedLimit_, lastTimestamp_ and accumulator_ need
// keys_. Keep that order when moving fields. The closed limit is 32 per series with a floor of two
// series: one key gives 64, ten keys give 320.
HistoryRecorder::HistoryRecorder(std::vector<SeriesKey> keys, HistoryLocation location,
                                 std::shared_ptr<const WallClock> clock, Monotonic monotonic,
                                 std::shared_ptr<const SamplingTimerFactory> timerFactory,
                                 Environment environment)
    : keys_(std::move(keys)),
      location_(std::move(location)),
      clock_(std::move(clock)),
      monotonic_(std::move(monotonic)),
      executor_(ownQueue(std::move(environment.executor))),
      clockChanges_(environment.clockChanges ? std::move(environment.clockChanges)
                                             : SystemClockChanges::system()),
      timerFactory_(flushTimerFactory(std::move(timerFactory), executor_)),
      boot_(environment.boot ? std::move(*environment.boot) : bootSessionID()),
      closedLimit_(static_cast<std::int64_t>(std::max<std::size_t>(keys_.size(), 2)) * 32),
      logger_(LogSubsystem::store, "recorder"),
      signpost_(LogSubsystem::store, "recorder"),
      lastTimestamp_(keys_.size(), 0),
      accumulator_(keys_.size(), closedLimit_) {
    // One ring per key, in key order, so that a series' index in keys_ also finds its ring.
    rings_.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        rings_.push_back(std::make_unique<MetricRingBuffer>(ringCapacity));
    }
}

// Tasks posted by enqueue own the recorder, so none of them can still be waiting here. Finishing a
// channel may post its termination task, which then finds the weak pointer expired and does
// nothing.
HistoryRecorder::~HistoryRecorder() {
    if (timer_) {
        timer_->cancel();
    }
    clockObserver_.reset();
    // The streams end with their recorder.
    for (auto& [id, channel] : continuations_) {
        channel->finish();
    }
    for (auto& [id, channel] : stateContinuations_) {
        channel->finish();
    }
}

std::optional<SeriesHandle> HistoryRecorder::handle(const SeriesKey& key) const {
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found == keys_.end()) {
        return std::nullopt;
    }
    // The handle is the position in keys_, which stays valid for the recorder's life because the
    // list is const.
    return SeriesHandle{found - keys_.begin()};
}

void HistoryRecorder::state(Reply<HistoryState> done) const {
    enqueue([done = std::move(done)](HistoryRecorder& self) { done(self.state_); });
}

void HistoryRecorder::recordingSince(Reply<std::optional<double>> done) const {
    enqueue([done = std::move(done)](HistoryRecorder& self) { done(self.recordingSince_); });
}

void HistoryRecorder::recordsProcesses(Reply<bool> done) const {
    enqueue([done = std::move(done)](HistoryRecorder& self) { done(self.recordsProcesses_); });
}

void HistoryRecorder::setState(HistoryState state) {
    // Setting an equal state sends nothing, so followers see only real transitions.
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    for (auto& [id, channel] : stateContinuations_) {
        channel->yield(state_);
    }
}

void HistoryRecorder::notifyChanges() {
    for (auto& [id, channel] : continuations_) {
        channel->yield(Change{});
    }
}

// Registers a new stream with the recorder and forgets it when it ends. The
// termination handler holds the recorder weakly and only posts, so it is
// safe from any thread, including the recorder's own destruction.
template <class T, class Map>
LatestReceiver<T> HistoryRecorder::subscribeStream(const std::shared_ptr<HistoryRecorder>& recorder,
                                                   std::uint64_t id, Map HistoryRecorder::*map) {
    auto channel = LatestChannel<T>::make();
    const auto executor = recorder->executor_;
    // Registration is posted because the maps belong to the queue. The stream may have ended
    // before this task runs; adding it then would leave a dead entry that keeps prompt_ set.
    executor->post([recorder, channel, id, map] {
        if (!channel->isTerminated()) {
            ((*recorder).*map)[id] = channel;
            recorder->followersChanged();
        }
    });
    std::weak_ptr<HistoryRecorder> weak = recorder;
    channel->onTermination([weak, executor, id, map](auto) {
        executor->post([weak, id, map] {
            if (auto self = weak.lock()) {
                ((*self).*map).erase(id);
                self->followersChanged();
            }
        });
    });
    return LatestReceiver<T>(std::move(channel));
}

LatestReceiver<HistoryRecorder::Change> HistoryRecorder::changes() {
    // The id comes from an atomic counter, so threads subscribing at once get different map keys.
    return subscribeStream<Change>(shared_from_this(), nextStreamID_++,
                                   &HistoryRecorder::continuations_);
}

LatestReceiver<HistoryState> HistoryRecorder::states() {
    return subscribeStream<HistoryState>(shared_from_this(), nextStreamID_++,
                                         &HistoryRecorder::stateContinuations_);
}

// Stamps the work with the number of tasks posted so far. The equality tests make one task serve a
// batch: with a follower, three values kept before the task runs post it once, for the first.
void HistoryRecorder::keep(Work work) {
    bool post = false;
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(Kept{posted_, std::move(work)});
        post = (prompt_ && inbox_.size() == 1) || inbox_.size() == inboxLimit;
    }
    // Posting waits until the lock is released, because enqueue locks the same non-recursive
    // mutex.
    if (post) {
        enqueue([](HistoryRecorder&) {});  // the task takes the inbox
    }
}

// With ticket 6, work stamped 5 or less is taken and work stamped 6 waits. Without a ticket the
// bound follows the last finished task: if ran_ is 5, work stamped 5 is taken, but work stamped 6
// stays behind the still waiting task 6.
void HistoryRecorder::takeInbox(std::optional<std::uint64_t> ticket) {
    // Work kept after the task `ticket` was posted waits for a later one:
    // a switch or an event posted before a value comes before it.
    const std::uint64_t before = ticket ? *ticket : ran_ + 1;
    std::vector<Kept> taken;
    {
        std::lock_guard lock(inboxMutex_);
        // Stamps never decrease along the inbox, since both counter and inbox change under this
        // lock, so the first late entry splits it cleanly.
        const auto end = std::find_if(inbox_.begin(), inbox_.end(),
                                      [&](const Kept& kept) { return kept.after >= before; });
        taken.assign(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(end));
        inbox_.erase(inbox_.begin(), end);
    }
    // The work runs outside the lock, so threads calling keep or enqueue do not wait for it.
    for (Kept& kept : taken) {
        kept.work(*this);
    }
}

// Converts a monotonic time in nanoseconds to wall seconds. With the anchor at 5 s monotonic and
// 1000 s wall, a reading at 3 s gives 998.
double HistoryRecorder::wallTime(std::uint64_t monotonic) const {
    // Wrapping subtraction read as signed: a time before the anchor gives an
    // earlier wall time.
    const auto delta = static_cast<std::int64_t>(monotonic - anchorMono_);
    return anchorWall_ + static_cast<double>(delta) / 1e9;
}

// Predicts the wall time from the anchor and treats a difference of more than ten seconds, either
// way, as a clock step. With an anchor of 100 s monotonic and 1000 s wall, a check at 145 s
// expects 1045; a wall clock showing 1105 is a step of 60.
double HistoryRecorder::checkClock() {
    const std::uint64_t mono = monotonic_();
    const double wall = clock_->now();
    // Zero means that no anchor was taken yet, so the first check only sets one.
    if (anchorMono_ != 0) {
        const double expected = static_cast<double>(mono - anchorMono_) / 1e9 + anchorWall_;
        const double step = wall - expected;
        if (!std::isnan(step) && std::fabs(step) > 10) {
            logger_.info("Wall clock stepped by {} s; starting a new history session",
                         clampedInt64(std::trunc(step), Rounding::down));
            // Everything gathered under the old clock is closed before the anchor moves, so that
            // no bucket or process minute mixes times from both sides of the step.
            accumulator_.closeAll();
            processes_.closeCurrent();
            if (writer_) {
                // The next write ends the old session and begins the new one. If a second step
                // comes before that write, the first end is kept and only the start moves: ends
                // 1045 and 1150 with starts 1105 and 500 leave 1045 and 500.
                sessionRollover_ =
                    SessionRollover{sessionRollover_ ? sessionRollover_->end : expected, wall};
            }
        }
    }
    // The anchor is renewed even without a step, so slow drift does not add up: one second of
    // drift per check never reaches the limit.
    anchorMono_ = mono;
    anchorWall_ = wall;
    return wall;
}

void HistoryRecorder::resyncClock(Reply<double> done) {
    enqueue([done = std::move(done)](HistoryRecorder& self) { done(self.checkClock()); });
}

void HistoryRecorder::flush(Reply<> done) {
    enqueue([done = std::move(done)](HistoryRecorder& self) {
        // A commit that is not final leaves the session open and buckets still filling in memory.
        // It handles StoreError itself, so the reply also comes after a failed write and says
        // nothing about success.
        self.commit(false);
        done();
    });
}

}  // namespace quillmere
