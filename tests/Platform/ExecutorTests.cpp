#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LatestChannel.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "Platform/SerialQueue.h"
#include "Platform/TimerSource.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

TEST(ManualExecutorTests, DelayedWorkRunsInDeadlineOrderOnVirtualTime) {
    ManualExecutor executor;
    std::vector<int> order;
    executor.postAfter(3s, [&] { order.push_back(3); });
    executor.postAfter(1s, [&] {
        order.push_back(1);
        executor.postAfter(1s, [&] { order.push_back(2); });
    });
    executor.post([&] { order.push_back(0); });
    executor.advance(2500ms);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(executor.now(), 2500ms);
    executor.advance(500ms);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ManualExecutorTests, CancelledDelayedWorkNeverRuns) {
    ManualExecutor executor;
    bool ran = false;
    auto handle = executor.postAfter(1s, [&] { ran = true; });
    handle.cancel();
    executor.advance(2s);
    EXPECT_FALSE(ran);
}

TEST(ManualExecutorTests, OnlyItsOwnerThreadIsCurrent) {
    ManualExecutor executor;
    EXPECT_TRUE(executor.isCurrent());
    bool elsewhere = true;
    std::thread([&] { elsewhere = executor.isCurrent(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(SerialQueueTests, RunsTasksOneAtATimeInOrder) {
    auto queue = SerialQueue::make("com.kestrova.quillmere.test");
    ManualExecutor main;
    std::vector<int> order;  // touched only on the queue
    std::atomic<bool> overlapped{false};
    std::atomic<int> running{0};
    bool done = false;
    for (int i = 0; i < 100; ++i) {
        queue->post([&, i] {
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue->post([&] { main.post([&] { done = true; }); });
    ASSERT_TRUE(main.runUntil([&] { return done; }, 30s));
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

// More throwing tasks than the pool has threads, of a standard type and of a
// foreign one: every queue still runs what comes after them.
TEST(SerialQueueTests, ATaskThatThrowsKillsNoPoolThread) {
    LogCapture logs;
    std::vector<std::shared_ptr<SerialQueue>> queues;
    for (int i = 0; i < 4; ++i) {
        queues.push_back(SerialQueue::make("com.kestrova.quillmere.test." + std::to_string(i)));
    }
    for (int i = 0; i < 40; ++i) {
        queues[i % queues.size()]->post([i] {
            if (i % 2 == 0) {
                throw std::runtime_error("task failed");
            }
            throw i;  // not a std::exception
        });
    }
    ManualExecutor main;
    std::size_t finished = 0;
    for (const auto& queue : queues) {
        queue->post([&] { main.post([&] { ++finished; }); });
    }
    ASSERT_TRUE(main.runUntil([&] { return finished == queues.size(); }, 30s));
    // A failure is logged once its task has unwound, which can be just after
    // its queue went on with the next task on another thread.
    const auto failuresLogged = [&] {
        const auto lines = logs.lines();
        return std::count_if(lines.begin(), lines.end(), [](const CapturedLogLine& line) {
            return line.level == LogLevel::error &&
                   line.message == "A queued task failed: <private>";
        });
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (failuresLogged() < 40 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(failuresLogged(), 40);
}

// Real timers on a real queue; the test waits for ticks, never measures them.
// A tick waits for the next step of a grid every timer shares, as coarse as
// its leeway allows, so that timers armed a little apart tick together; it
// never comes early, nor later than the leeway.
TEST(TimerSourceTests, ATickWaitsForTheSharedGridWithinItsLeeway) {
    using Point = std::chrono::steady_clock::time_point;
    const Point second(7s);
    struct Case {
        const char* what;
        Point deadline;
        std::chrono::nanoseconds leeway;
        Point tick;
    };
    const Case cases[] = {
        {"150 ms of leeway: the next tenth of a second", second + 1234us, 150ms, second + 100ms},
        {"already on that step", second + 300ms, 150ms, second + 300ms},
        {"a whole second of leeway: the next second", second + 1ms, 1s, second + 1s},
        {"300 ms of leeway: the next quarter second", second + 260ms, 300ms, second + 500ms},
        {"2 ms of leeway: the next millisecond", second + 1500us, 2ms, second + 2ms},
        {"under a millisecond: the deadline itself", second + 1500us, 300us, second + 1500us},
        {"no leeway", second + 1500us, 0ns, second + 1500us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Point tick = TimerSource::alignedDeadline(c.deadline, c.leeway);
        EXPECT_EQ(tick, c.tick);
        EXPECT_GE(tick, c.deadline);
        EXPECT_LE(tick, c.deadline + c.leeway);
    }
    // Two timers armed 3 ms apart with the scheduler's 15 % of a second tick
    // at the same instant.
    EXPECT_EQ(TimerSource::alignedDeadline(second + 10ms, 150ms),
              TimerSource::alignedDeadline(second + 13ms, 150ms));
}

// An executor that counts the tasks handed to it, each one a wake of the
// thread behind it.
class CountingExecutor final : public Executor {
public:
    explicit CountingExecutor(std::shared_ptr<ManualExecutor> inner) : inner_(std::move(inner)) {}
    void post(Task task) override {
        ++posts;
        inner_->post(std::move(task));
    }
    bool isCurrent() const override { return inner_->isCurrent(); }
    std::atomic<int> posts{0};

private:
    std::shared_ptr<ManualExecutor> inner_;
};

// Real timers on real queues; the test waits for ticks, never measures them.
// Timers of one pool that fall due at the same instant are one round: one
// pool thread runs both ticks, and the readings they hand on reach the
// receiving executor as one task.
TEST(TimerSourceTests, TimersDueTogetherTickInOneRoundAndHandOnOnce) {
    auto main = std::make_shared<ManualExecutor>();
    auto counted = std::make_shared<CountingExecutor>(main);
    auto cpuQueue = SerialQueue::make("com.kestrova.quillmere.test-round.cpu");
    auto clustersQueue = SerialQueue::make("com.kestrova.quillmere.test-round.clusters");
    auto cpu = LatestChannel<std::thread::id>::make();
    auto clusters = LatestChannel<std::thread::id>::make();
    std::vector<std::thread::id> tickedOn;
    int postsForBoth = 0;
    const auto received = [&](std::thread::id id) {
        tickedOn.push_back(id);
        if (tickedOn.size() == 2) {
            postsForBoth = counted->posts;
        }
    };
    cpu->consume(counted, received);
    clusters->consume(counted, received);
    TimerSource cpuTimer(cpuQueue, [&] { cpu->yield(std::this_thread::get_id()); });
    TimerSource clustersTimer(clustersQueue, [&] { clusters->yield(std::this_thread::get_id()); });

    // The scheduler's leeway for a one-second feed puts both on a tenth of a
    // second; armed within one such step they share its instant.
    constexpr auto interval = 300ms;
    constexpr auto leeway = 150ms;
    for (;;) {
        const auto before = std::chrono::steady_clock::now();
        cpuTimer.schedule(interval, leeway);
        clustersTimer.schedule(interval, leeway);
        const auto after = std::chrono::steady_clock::now();
        if (TimerSource::alignedDeadline(before + interval, leeway) ==
            TimerSource::alignedDeadline(after + interval, leeway)) {
            break;  // otherwise armed across a step: arm both again
        }
    }
    ASSERT_TRUE(main->runUntil([&] { return tickedOn.size() >= 2; }, 30s));
    cpuTimer.cancel();
    clustersTimer.cancel();
    EXPECT_EQ(postsForBoth, 1);
    ASSERT_GE(tickedOn.size(), 2u);
    EXPECT_EQ(tickedOn[0], tickedOn[1]);
    cpu->cancel();
    clusters->cancel();
}

// Whole-second timers are drawn to whole seconds, within their leeway, so
// that feeds armed at different moments end up ticking in the same rounds.
TEST(TimerSourceTests, WholeSecondTimersMoveOntoWholeSecondsWithinTheirLeeway) {
    using Point = std::chrono::steady_clock::time_point;
    const Point second(7s);
    struct Case {
        const char* what;
        Point deadline;
        std::chrono::nanoseconds leeway;
        std::chrono::nanoseconds interval;
        Point tick;
    };
    const Case cases[] = {
        {"a whole second within the leeway", second + 900ms, 150ms, 1s, second + 1s},
        {"none: the latest tenth within it", second + 700ms, 150ms, 1s, second + 800ms},
        {"on a tenth already: still the latest", second + 800ms, 150ms, 1s, second + 900ms},
        {"three seconds, 450 ms of leeway", second + 750ms, 450ms, 3s, second + 1s},
        {"ten seconds: the first whole second", second + 1ms, 1500ms, 10s, second + 1s},
        {"on a whole second: stays", second, 150ms, 1s, second},
        {"half a second: as alignedDeadline", second + 730ms, 75ms, 500ms, second + 750ms},
        {"under a millisecond of leeway", second + 1500us, 300us, 1s, second + 1500us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TimerSource::tickAt(c.deadline, c.leeway, c.interval), c.tick);
    }

    // A one-second feed armed at any phase reaches whole seconds and stays
    // there; no period is shorter than the interval or longer than interval
    // and leeway.
    for (auto phase = 0ms; phase < 1000ms; phase += 50ms) {
        SCOPED_TRACE(phase.count());
        Point tick = TimerSource::tickAt(second + phase, 150ms, 1s);
        int ticks = 1;
        for (; tick.time_since_epoch() % 1s != 0s && ticks < 20; ++ticks) {
            const Point next = TimerSource::tickAt(tick + 1s, 150ms, 1s);
            EXPECT_GE(next - tick, 1s);
            EXPECT_LE(next - tick, 1150ms);
            tick = next;
        }
        EXPECT_LE(ticks, 11);
        EXPECT_EQ(TimerSource::tickAt(tick + 1s, 150ms, 1s), tick + 1s);
    }
}

TEST(TimerSourceTests, TicksOnItsQueueUntilCancelledAndRearmsAfterwards) {
    auto queue = SerialQueue::make("com.kestrova.quillmere.test-timer");
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    bool offQueue = false;
    TimerSource timer(queue, [&] {
        std::lock_guard lock(mutex);
        offQueue |= !queue->isCurrent();
        ++ticks;
        ticked.notify_all();
    });
    auto waitForTicks = [&](int n) {
        std::unique_lock lock(mutex);
        return ticked.wait_for(lock, 30s, [&] { return ticks >= n; });
    };

    timer.schedule(2ms, 300us);
    EXPECT_EQ(timer.leeway(), 300us);
    ASSERT_TRUE(waitForTicks(3));
    timer.cancel();
    timer.cancel();
    EXPECT_FALSE(timer.isArmed());
    int afterCancel;
    {
        std::lock_guard lock(mutex);
        afterCancel = ticks;
    }
    // Drain the queue: anything that could still tick has had its chance.
    bool drained = false;
    queue->post([&] {
        std::lock_guard lock(mutex);
        drained = true;
        ticked.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ticked.wait_for(lock, 30s, [&] { return drained; }));
        EXPECT_EQ(ticks, afterCancel);
    }
    timer.schedule(2ms, 0ms);
    ASSERT_TRUE(waitForTicks(afterCancel + 2));
    EXPECT_FALSE(offQueue);
}

}  // namespace
}  // namespace quillmere
