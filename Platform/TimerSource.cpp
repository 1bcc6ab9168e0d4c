#include "Platform/TimerSource.h"

#include <algorithm>
#include <asio/dispatch.hpp>
#include <asio/steady_timer.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/PostBatch.h"
#include "Platform/WorkerPool.h"

namespace quillmere {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Every timer of a pool waits on this one asio timer. The ticks due at the
// same instant run in one round, on the thread that woke for it, one after
// the other, each on its own queue (dispatched, so inline when that queue is
// idle), with their hand-offs batched. A separate asio timer per source woke
// one pool thread per tick, and asio woke yet another one for each further
// handler the same expiry made ready.
class TimerGrid {
public:
    using Tick = std::function<void()>;
    // The instant, then the order of enrolment among ticks of one instant.
    using Key = std::pair<SteadyClock::time_point, std::uint64_t>;

    // The grid of the pool that runs `context`, made on first use and kept
    // for the process's life, as the pools' contexts are.
    static TimerGrid& of(asio::io_context& context) {
        static std::mutex mutex;
        static auto* grids = new std::map<asio::io_context*, TimerGrid*>();
        std::lock_guard lock(mutex);
        TimerGrid*& grid = (*grids)[&context];
        if (grid == nullptr) {
            grid = new TimerGrid(context);
        }
        return *grid;
    }

    Key enroll(SteadyClock::time_point when, Tick tick) {
        std::lock_guard lock(mutex_);
        const Key key{when, nextOrder_++};
        waiting_.emplace(key, std::move(tick));
        if (!armedFor_ || when < *armedFor_) {
            armLocked(when);
        }
        return key;
    }

    // A tick withdrawn leaves the wait it shared armed: it ends with no round
    // if nothing else is due then.
    void withdraw(const Key& key) {
        std::lock_guard lock(mutex_);
        waiting_.erase(key);
    }

private:
    explicit TimerGrid(asio::io_context& context) : timer_(context) {}

    void armLocked(SteadyClock::time_point when) {
        armedFor_ = when;
        ++waitGeneration_;
        timer_.expires_at(when);
        timer_.async_wait([this, generation = waitGeneration_](std::error_code error) {
            expired(generation, error);
        });
    }

    // A round takes its ticks one at a time and arms for the next instant
    // before running the first: should a tick get stuck (a sampler in a hung
    // statvfs), the pool starts another worker, later rounds run there, and
    // the first of them also runs what this round left. Taking the whole
    // round at once and arming only after it left every timer of the pool
    // waiting behind the stuck one for good.
    void expired(std::uint64_t generation, std::error_code error) {
        SteadyClock::time_point now;
        {
            std::lock_guard lock(mutex_);
            if (error || generation != waitGeneration_) {
                return;  // superseded by an earlier instant
            }
            armedFor_.reset();
            now = SteadyClock::now();
            const auto next =
                std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const auto& entry) { return entry.first.first > now; });
            if (next != waiting_.end()) {
                armLocked(next->first.first);
            }
        }
        WorkerPool::Busy busy;
        PostBatch batch;
        for (;;) {
            Tick tick;
            {
                std::lock_guard lock(mutex_);
                if (waiting_.empty() || waiting_.begin()->first.first > now) {
                    break;
                }
                tick = std::move(waiting_.begin()->second);
                waiting_.erase(waiting_.begin());
            }
            tick();
        }
    }

    std::mutex mutex_;  // guards everything below; asio timers are not thread-safe
    asio::steady_timer timer_;
    std::map<Key, Tick> waiting_;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t waitGeneration_ = 0;
    std::optional<SteadyClock::time_point> armedFor_;
};

}  // namespace

struct TimerSource::State : std::enable_shared_from_this<State> {
    State(std::shared_ptr<SerialQueue> q, std::function<void()> h)
        : queue(std::move(q)),
          handler(std::move(h)),
          grid(TimerGrid::of(queue->strand().get_inner_executor().context())) {}

    std::shared_ptr<SerialQueue> queue;
    const std::function<void()> handler;
    TimerGrid& grid;

    // Guards everything below; taken before the grid's own lock, never after.
    mutable std::mutex mutex;
    bool armed = false;
    // Bumped by every arm and cancel; a tick enrolled for an older
    // generation was superseded and does nothing.
    std::uint64_t generation = 0;
    std::chrono::nanoseconds interval{0};
    std::chrono::nanoseconds leeway{0};
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point tick;  // when the enrolled tick comes
    std::optional<TimerGrid::Key> enrolled;

    void waitLocked() {
        withdrawLocked();
        tick = TimerSource::tickAt(deadline, leeway, interval);
        std::weak_ptr<State> weak = shared_from_this();
        enrolled = grid.enroll(tick, [weak, gen = generation] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            asio::dispatch(self->queue->strand(), [self, gen] {
                WorkerPool::Busy busy;  // also when it runs later, on its own
                self->fired(gen);
            });
        });
    }

    void withdrawLocked() {
        if (enrolled) {
            grid.withdraw(*enrolled);
            enrolled.reset();
        }
    }

    void fired(std::uint64_t gen) {
        {
            std::lock_guard lock(mutex);
            if (!armed || gen != generation) {
                return;
            }
            enrolled.reset();  // the grid let go of it when the round began
            // Ticks missed while the queue was busy collapse into this one.
            const auto now = std::chrono::steady_clock::now();
            deadline = (TimerSource::repeatsFromTick(interval) ? tick : deadline) + interval;
            if (deadline <= now) {
                const auto behind = now - deadline;
                deadline += (behind / interval + 1) * interval;
            }
            waitLocked();
        }
        handler();
    }
};

TimerSource::TimerSource(std::shared_ptr<SerialQueue> queue, std::function<void()> handler)
    : state_(std::make_shared<State>(std::move(queue), std::move(handler))) {}

TimerSource::~TimerSource() {
    cancel();
}

void TimerSource::schedule(std::chrono::nanoseconds interval, std::chrono::nanoseconds leeway) {
    std::lock_guard lock(state_->mutex);
    state_->interval = std::max(interval, std::chrono::nanoseconds{1});
    state_->leeway = leeway;
    state_->armed = true;
    ++state_->generation;
    state_->deadline = std::chrono::steady_clock::now() + state_->interval;
    state_->waitLocked();
}

void TimerSource::cancel() {
    std::lock_guard lock(state_->mutex);
    if (!state_->armed) {
        return;
    }
    state_->armed = false;
    ++state_->generation;
    state_->withdrawLocked();
}

bool TimerSource::isArmed() const {
    std::lock_guard lock(state_->mutex);
    return state_->armed;
}

std::chrono::steady_clock::time_point TimerSource::alignedDeadline(
    std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds leeway) {
    using std::chrono::milliseconds;
    static constexpr milliseconds steps[] = {
        milliseconds(1000), milliseconds(500), milliseconds(250),
        milliseconds(100),  milliseconds(50),  milliseconds(25),
        milliseconds(10),   milliseconds(5),   milliseconds(1)};
    for (const milliseconds step : steps) {
        if (step <= leeway) {
            const auto past = deadline.time_since_epoch() % step;
            return past == past.zero() ? deadline : deadline + (step - past);
        }
    }
    return deadline;
}

bool TimerSource::repeatsFromTick(std::chrono::nanoseconds interval) {
    return interval > interval.zero() && interval % std::chrono::seconds(1) == interval.zero();
}

std::chrono::steady_clock::time_point TimerSource::tickAt(
    std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds leeway,
    std::chrono::nanoseconds interval) {
    const auto aligned = alignedDeadline(deadline, leeway);
    if (!repeatsFromTick(interval)) {
        return aligned;
    }
    const auto latest = deadline + leeway;
    const auto whole = alignedDeadline(deadline, std::chrono::seconds(1));
    if (whole <= latest) {
        return whole;
    }
    // The latest multiple of the step alignedDeadline takes; none under a
    // millisecond of leeway.
    using std::chrono::milliseconds;
    static constexpr milliseconds steps[] = {
        milliseconds(500), milliseconds(250), milliseconds(100), milliseconds(50),
        milliseconds(25),  milliseconds(10),  milliseconds(5),   milliseconds(1)};
    for (const milliseconds step : steps) {
        if (step <= leeway) {
            return latest - latest.time_since_epoch() % step;
        }
    }
    return aligned;
}

std::chrono::nanoseconds TimerSource::leeway() const {
    std::lock_guard lock(state_->mutex);
    return state_->leeway;
}

}  // namespace quillmere
