#include "Platform/SerialQueue.h"

#include <unistd.h>

#include <algorithm>
#include <asio/defer.hpp>
#include <asio/post.hpp>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/PostBatch.h"
#include "Platform/WorkerPool.h"

namespace quillmere {
namespace {

unsigned utilityThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}

// The two pools, made on first use. Deliberately leaked: queues held by
// static objects may outlive any static of ours, and their strands point into
// the pools' contexts. Only the threads are ended, by stopSharedPools.
struct SharedPools {
    std::mutex mutex;
    WorkerPool* sampling = nullptr;
    WorkerPool* background = nullptr;
    bool stopped = false;
    // What the one stop of this process's threads said; later calls give it
    // back at once.
    std::optional<bool> finished;
    // The threads belong to this process; a forked child has none to wait for.
    pid_t owner = 0;
};

SharedPools& sharedPools() {
    static SharedPools* pools = new SharedPools();
    return *pools;
}

// Stops both pools once for the process: a second call (main's, then the exit
// handler's) neither waits again for a task still running nor logs it again,
// and gives back what the first found.
bool stopPools(std::chrono::milliseconds limit, PoolStopLog log) {
    auto& pools = sharedPools();
    std::vector<WorkerPool*> running;
    {
        std::lock_guard lock(pools.mutex);
        pools.stopped = true;
        if (pools.owner != ::getpid()) {
            return true;
        }
        if (pools.finished) {
            return *pools.finished;
        }
        for (WorkerPool* pool : {pools.sampling, pools.background}) {
            if (pool != nullptr) {
                pool->context().stop();  // both wind down at once
                running.push_back(pool);
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool finished = true;
    for (WorkerPool* pool : running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        finished = pool->stop(std::max(left, std::chrono::milliseconds::zero()), log) && finished;
    }
    std::lock_guard lock(pools.mutex);
    pools.finished = finished;
    return finished;
}

}  // namespace

asio::io_context& SerialQueue::sharedContext(QueuePriority priority) {
    auto& pools = sharedPools();
    std::lock_guard lock(pools.mutex);
    const bool background = priority == QueuePriority::background;
    WorkerPool*& pool = background ? pools.background : pools.sampling;
    if (pool == nullptr) {
        if (pools.owner == 0) {
            pools.owner = ::getpid();
            // Runs before the leak check and before the statics made so far
            // are destroyed, though after those made since: it logs nothing.
            // A main that stops the pools itself makes it a no-op.
            std::atexit([] { stopPools(SerialQueue::exitStopLimit, PoolStopLog::quiet); });
        }
        // One worker each, and another only while the ones there are stuck
        // in a task (see WorkerPool::Growth): the threads of a pool used to
        // wake one another for every round of timers.
        WorkerPool::Growth growth;
        growth.largestCount = pools.stopped ? 0 : background ? 2 : utilityThreadCount();
        growth.stuck = [](std::thread::id worker) { PostBatch::releaseOn(worker); };
        pool = background ? new WorkerPool("qm-background", std::move(growth), 10)
                          : new WorkerPool("qm-sampling", std::move(growth), 0);
    }
    return pool->context();
}

bool SerialQueue::stopSharedPools(std::chrono::milliseconds limit) {
    return stopPools(limit, PoolStopLog::stragglers);
}

std::shared_ptr<SerialQueue> SerialQueue::make(std::string label, QueuePriority priority) {
    return std::make_shared<SerialQueue>(std::move(label), priority);
}

SerialQueue::SerialQueue(std::string label, QueuePriority priority)
    : label_(std::move(label)),
      strand_(asio::make_strand(sharedContext(priority).get_executor())) {}

SerialQueue::SerialQueue(std::string label, asio::io_context& context)
    : label_(std::move(label)), strand_(asio::make_strand(context.get_executor())) {}

void SerialQueue::post(Task task) {
    // From a thread of the same pool the task follows the one running there,
    // on that thread, once it is done: a post would wake another pool thread
    // for it (or the one waiting for the pool's timers), only for this one
    // to go idle a moment later.
    // Each task is one Busy scope, so that one stuck in a sampler lets
    // another worker start for the other queues.
    auto scoped = [task = std::move(task)]() mutable {
        WorkerPool::Busy busy;
        task();
    };
    if (strand_.get_inner_executor().running_in_this_thread()) {
        asio::defer(strand_, std::move(scoped));
    } else {
        asio::post(strand_, std::move(scoped));
    }
}

bool SerialQueue::isCurrent() const {
    return strand_.running_in_this_thread();
}

}  // namespace quillmere
