#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
class WorkerPool {
public:
    // `niceness` is applied to each worker thread alone (0 leaves it).
    WorkerPool(std::string threadName, unsigned threadCount, int niceness = 0);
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

private:
    void runCatchingEverything();

    asio::io_context context_;
    std::atomic<bool> quiet_{false};
    asio::executor_work_guard<asio::io_context::executor_type> guard_;

    std::mutex mutex_;  // guards running_ and threads_
    std::condition_variable finished_;
    unsigned running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace quillmere
