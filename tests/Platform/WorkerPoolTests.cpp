#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/RecordingSinks.h"
#include "Platform/SerialQueue.h"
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
