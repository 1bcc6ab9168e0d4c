#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LongTaskWatch.h"

namespace quillmere {

// Whether a stop logs the workers it lets go. The end of the process stops
// quietly: by then the statics that logging goes through may be destroyed.
enum class PoolStopLog { stragglers, quiet };

// A fixed set of threads running one io_context until it is stopped. Unlike
// asio::thread_pool it lets every worker be named and given its priority, and
// it stops with a deadline.
//
// Why the deadline: a process must not reach its exit (static destruction,
// the sanitizers' leak check) with a worker still inside a task, since that
// task may touch what exit is tearing down; nor must it hang at exit behind a
// task that never ends. `stop` waits for the running tasks up to a limit and
// then lets the stragglers go.
//
// A task that throws ends its own run, never its thread: the thread logs it
// and goes back to work.
//
// A pool that grows (see Growth) starts with one worker and adds another only
// while every worker has been in one task for longer than a limit, up to its
// largest count; a worker that finds more free workers than one after its
// task leaves again (it waits, parked, to be called back). One thread runs
// a round of work and its follow-ups, where several woke one another for
// each timer; one stuck task (a statvfs on a hung mount) still stops only
// its own queue. Only tasks run inside a `Busy` scope count: SerialQueue and
// the timers' rounds open one.
class WorkerPool {
public:
    struct Growth {
        unsigned largestCount = 1;
        // How long a task runs before the workers count it as stuck.
        std::chrono::milliseconds longAfter{1000};
        // By default the system's timerfd.
        std::unique_ptr<LongTaskWatch> watch;
        // Told, on the watch's thread, of a worker found stuck; it may hand
        // on what that worker holds for others (see PostBatch::releaseOn).
        std::function<void(std::thread::id)> stuck;
    };

    // The scope of one task of a growing pool, on its worker; nested scopes
    // count as the outermost one. Nothing on other threads or fixed pools.
    class Busy {
    public:
        Busy();
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        WorkerPool* pool_;
    };

    // A fixed pool: every worker runs from the start. `niceness` is applied
    // to each worker thread alone (0 leaves it).
    WorkerPool(std::string threadName, unsigned threadCount, int niceness = 0);
    // A pool that grows while its tasks are stuck.
    WorkerPool(std::string threadName, Growth growth, int niceness = 0);
    // Stops, and waits for every worker, however long its task takes: the
    // context is destroyed next and no worker may still be in it.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    asio::io_context& context() { return context_; }

    // No queued task runs any more, nor any posted later. Waits up to `limit`
    // for the tasks running now to end; true when they all did and every
    // worker was joined. On false the remaining workers are detached and end
    // with their task. Calls after the first only wait again. Not for a
    // worker thread to call: it would wait for itself until the limit. A
    // quiet stop logs nothing, nor do the workers it lets go.
    bool stop(std::chrono::milliseconds limit, PoolStopLog log = PoolStopLog::stragglers);

    // How many workers run tasks now (not parked).
    unsigned workingCount() const;
    // Blocks until `workingCount() == count` or the real `limit` passed; for
    // tests, which wait for the pool to shrink rather than for the clock.
    bool waitForWorkingCount(unsigned count, std::chrono::milliseconds limit) const;

private:
    struct Slot {
        bool working = true;
        bool stuck = false;
        std::optional<LongTaskWatch::Clock::time_point> busySince;
        std::thread::id id;
    };

    void startWorkerLocked(std::size_t slot);  // holds mutex_
    void runCatchingEverything();
    void runGrowing(std::size_t slot);
    void watchLongTasks();
    void began();
    void ended();
    void rearmLocked();
    // A growing pool's parked workers and its watcher end their waits.
    void releaseGrowing();
    unsigned freeCountLocked() const;

    const std::string threadName_;
    const int niceness_;
    Growth growth_;
    const bool grows_;

    asio::io_context context_;
    std::atomic<bool> quiet_{false};
    asio::executor_work_guard<asio::io_context::executor_type> guard_;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable finished_;
    unsigned running_ = 0;
    std::vector<std::thread> threads_;
    // Growing pools: a slot per worker thread, which parks on `called_`.
    std::vector<Slot> slots_;
    mutable std::condition_variable called_;
    bool stopping_ = false;
    std::optional<LongTaskWatch::Clock::time_point> armedFor_;
    std::thread watcher_;
};

}  // namespace quillmere
