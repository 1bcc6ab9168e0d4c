#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LongTaskWatch.h"
#include "Platform/RecordingSinks.h"
#include "Platform/SerialQueue.h"
#include "Platform/TimerSource.h"
#include "Platform/WorkerPool.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// A one-way door between threads.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    bool waitFor(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, limit, [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(WorkerPoolTests, AStopLetsTheRunningTaskEndAndRunsNothingQueued) {
    LogCapture logs;
    WorkerPool pool("qm-test", 1);
    Gate started;
    Gate release;
    std::atomic<bool> firstEnded{false};
    std::atomic<int> othersRun{0};
    asio::post(pool.context(), [&] {
        started.open();
        release.wait();
        firstEnded = true;
    });
    asio::post(pool.context(), [&] { ++othersRun; });
    started.wait();

    // The task is still running at the limit: its worker is let go.
    EXPECT_FALSE(pool.stop(0ms));
    EXPECT_EQ(
        logs.messages("queues"),
        std::vector<std::string>{"The pool stopped with a task still running on 1 of its threads"});
    asio::post(pool.context(), [&] { ++othersRun; });
    release.open();
    // Stopping again waits for that worker to leave.
    EXPECT_TRUE(pool.stop(30s));
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(othersRun, 0) << "neither the queued task nor the one posted after the stop";
}

TEST(WorkerPoolTests, AnIdlePoolStopsAndJoinsEveryWorker) {
    WorkerPool pool("qm-test", 3);
    std::atomic<int> ran{0};
    Gate done;
    asio::post(pool.context(), [&] {
        ++ran;
        done.open();
    });
    done.wait();
    EXPECT_TRUE(pool.stop(30s));
    EXPECT_EQ(ran, 1);
}

// --- A pool that grows while a task is stuck. ---

// The long-task alarm on virtual time: a wait ends once the test moved the
// time past the armed instant.
class FakeWatch final : public LongTaskWatch {
public:
    Clock::time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void arm(Clock::time_point when) override {
        std::lock_guard lock(mutex_);
        armed_ = when;
        changed_.notify_all();
    }
    void disarm() override {
        std::lock_guard lock(mutex_);
        armed_.reset();
    }
    bool wait() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || (armed_ && *armed_ <= now_); });
        armed_.reset();
        return !closed_;
    }
    void close() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point now_{std::chrono::hours(1)};
    std::optional<Clock::time_point> armed_;
    bool closed_ = false;
};

// Waits for a gate, or fails after a real minute rather than hang.
bool opened(Gate& gate) {
    return gate.waitFor(60s);
}

struct GrowingPool {
    explicit GrowingPool(unsigned largest) {
        auto owned = std::make_unique<FakeWatch>();
        watch = owned.get();
        WorkerPool::Growth growth;
        growth.largestCount = largest;
        growth.longAfter = 1000ms;
        growth.watch = std::move(owned);
        growth.stuck = [this](std::thread::id id) {
            std::lock_guard lock(mutex);
            stuck.push_back(id);
        };
        // Kept for the process's life, as the app's pools are: timers made on
        // its queues keep a grid on its context until then. Its threads end
        // with the test.
        pool = keptPools()
                   .emplace_back(std::make_unique<WorkerPool>("qm-test", std::move(growth)))
                   .get();
    }
    static std::vector<std::unique_ptr<WorkerPool>>& keptPools() {
        static auto* pools = new std::vector<std::unique_ptr<WorkerPool>>;
        return *pools;
    }
    ~GrowingPool() { EXPECT_TRUE(pool->stop(60s)); }

    std::vector<std::thread::id> stuckWorkers() {
        std::lock_guard lock(mutex);
        return stuck;
    }

    WorkerPool* pool;
    FakeWatch* watch;
    std::mutex mutex;
    std::vector<std::thread::id> stuck;
};

TEST(GrowingPoolTests, AStuckTaskLetsASecondWorkerRunTheOtherQueuesUntilItEnds) {
    GrowingPool fixture(4);
    WorkerPool& pool = *fixture.pool;
    auto hung = std::make_shared<SerialQueue>("hung", pool.context());
    auto other = std::make_shared<SerialQueue>("other", pool.context());
    Gate started, release, otherRan, laterRan;
    std::thread::id hungWorker;
    hung->post([&] {
        hungWorker = std::this_thread::get_id();
        started.open();
        release.wait();  // a statvfs on a hung mount
    });
    ASSERT_TRUE(opened(started));
    other->post([&] { otherRan.open(); });

    // Within the limit one worker is all there is, and it is stuck.
    fixture.watch->advance(999ms);
    EXPECT_EQ(pool.workingCount(), 1u);
    EXPECT_FALSE(otherRan.isOpen());

    fixture.watch->advance(1ms);
    ASSERT_TRUE(opened(otherRan));
    EXPECT_EQ(pool.workingCount(), 2u);
    EXPECT_EQ(fixture.stuckWorkers(), std::vector<std::thread::id>{hungWorker});

    // Once the task ends, one of the two leaves again.
    release.open();
    EXPECT_TRUE(pool.waitForWorkingCount(1, 60s));
    hung->post([&] { laterRan.open(); });
    EXPECT_TRUE(opened(laterRan)) << "the stuck queue goes on";
}

TEST(GrowingPoolTests, EveryStuckWorkerAddsOneUpToTheLargestCount) {
    GrowingPool fixture(2);
    WorkerPool& pool = *fixture.pool;
    Gate firstStarted, secondStarted, release, thirdRan;
    auto first = std::make_shared<SerialQueue>("first", pool.context());
    auto second = std::make_shared<SerialQueue>("second", pool.context());
    auto third = std::make_shared<SerialQueue>("third", pool.context());
    first->post([&] {
        firstStarted.open();
        release.wait();
    });
    ASSERT_TRUE(opened(firstStarted));
    second->post([&] {
        secondStarted.open();
        release.wait();
    });
    fixture.watch->advance(1000ms);
    ASSERT_TRUE(opened(secondStarted));
    third->post([&] { thirdRan.open(); });
    fixture.watch->advance(1000ms);
    EXPECT_EQ(pool.workingCount(), 2u) << "two is the largest count";
    EXPECT_FALSE(thirdRan.isOpen());
    release.open();
    EXPECT_TRUE(opened(thirdRan));
}

// A sampler stuck in its tick held the whole round, and the timers' grid
// armed again only once the round was over: every timer of the pool stopped.
TEST(GrowingPoolTests, AStuckTickStopsOnlyItsOwnTimer) {
    GrowingPool fixture(4);
    auto hungQueue = std::make_shared<SerialQueue>("hung", fixture.pool->context());
    auto otherQueue = std::make_shared<SerialQueue>("other", fixture.pool->context());
    Gate started, release, othersGoOn;
    std::atomic<bool> first{true};
    std::atomic<int> otherTicks{0};
    std::atomic<int> ticksWhenStuck{0};
    TimerSource hung(hungQueue, [&] {
        if (first.exchange(false)) {
            started.open();
            release.wait();
        }
    });
    TimerSource other(otherQueue, [&] {
        if (++otherTicks >= ticksWhenStuck + 3 && started.isOpen()) {
            othersGoOn.open();
        }
    });
    other.schedule(5ms, 0ms);
    hung.schedule(5ms, 0ms);
    ASSERT_TRUE(opened(started));
    ticksWhenStuck = otherTicks.load();
    fixture.watch->advance(1000ms);
    EXPECT_TRUE(opened(othersGoOn));
    hung.cancel();
    other.cancel();
    release.open();
}

// --- The shared pools at the end of the process. ---

std::atomic<bool> exitTaskEnded{false};

void reportTheTaskAtExit() {
    const char* text = exitTaskEnded ? "the task ended before the process\n"
                                     : "the task was still running at exit\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Exits while a background queue's task runs; the task ends only once its
// pool is told to stop, so it ends before the report only if exit stops the
// pool and waits for it.
[[noreturn]] void exitWhileABackgroundTaskRuns() {
    // Registered before the pool is first used, so it runs after the pool's
    // own exit handler.
    std::atexit(reportTheTaskAtExit);
    auto queue = SerialQueue::make("com.kestrova.quillmere.test.exit", QueuePriority::background);
    auto& context = SerialQueue::sharedContext(QueuePriority::background);
    static Gate started;
    queue->post([&context] {
        started.open();
        while (!context.stopped()) {
            std::this_thread::yield();
        }
        exitTaskEnded = true;
    });
    started.wait();
    std::exit(0);
}

TEST(SharedPoolExitTests, ExitWaitsForTheTaskAPoolThreadIsRunning) {
    // A fresh process, so that this test's exit handler precedes the pool's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileABackgroundTaskRuns(), ::testing::ExitedWithCode(0),
                "the task ended before the process");
}

// Main stops the pools once its objects are gone, and the exit handler stops
// them again. A task that outlived the first stop's limit is not waited for a
// second time, nor logged again: by the exit handler's turn the statics the
// log goes through may be gone.
std::atomic<bool> stopsAgreed{false};
LogCapture* exitLogs = nullptr;

void reportThePoolLinesAtExit() {
    const std::size_t lines = exitLogs->messages("queues").size();
    const std::string text = std::string(stopsAgreed ? "both stops agreed" : "the stops differed") +
                             "; pool lines: " + std::to_string(lines) + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void stopTwiceWhileATaskNeverEnds() {
    // Before the pool is first used, so it runs after the pool's exit handler.
    std::atexit(reportThePoolLinesAtExit);
    exitLogs = new LogCapture();  // leaked: read by the exit report
    auto queue = SerialQueue::make("com.kestrova.quillmere.test.stop", QueuePriority::background);
    static Gate started;
    // Leaked: a condition still waited on must never be destroyed.
    static Gate* never = new Gate();
    queue->post([] {
        started.open();
        never->wait();
    });
    started.wait();
    const bool first = SerialQueue::stopSharedPools(0ms);
    // Had it waited again, it would wait the whole limit for a task that
    // never ends, and say so once more.
    const bool second = SerialQueue::stopSharedPools(SerialQueue::exitStopLimit);
    stopsAgreed = !first && !second;
    std::exit(0);
}

TEST(SharedPoolExitTests, OnlyTheFirstStopWaitsAndLogs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopTwiceWhileATaskNeverEnds(), ::testing::ExitedWithCode(0),
                "both stops agreed; pool lines: 1\n");
}

}  // namespace
}  // namespace quillmere
