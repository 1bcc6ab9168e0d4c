#include "Platform/WorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>

#include "Platform/Logger.h"

namespace quillmere {
namespace {

// Leaked, as the pools are: a worker let go at exit may still log through it
// while the statics are being destroyed.
const Logger& poolLog() {
    static const Logger* logger = new Logger("com.kestrova.quillmere", "queues");
    return *logger;
}

}  // namespace

WorkerPool::WorkerPool(std::string threadName, unsigned threadCount, int niceness)
    : guard_(asio::make_work_guard(context_)) {
    std::lock_guard lock(mutex_);
    running_ = threadCount;
    threads_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        threads_.emplace_back([this, name = threadName, niceness] {
            pthread_setname_np(pthread_self(), name.c_str());
            if (niceness != 0) {
                // Only this thread: on Linux the "process" priority of a tid is per thread.
                setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), niceness);
            }
            runCatchingEverything();
            // Told under the lock: once a waiter sees the count drop, this
            // thread touches the pool no more.
            std::lock_guard lock(mutex_);
            --running_;
            finished_.notify_all();
        });
    }
}

WorkerPool::~WorkerPool() {
    context_.stop();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

bool WorkerPool::stop(std::chrono::milliseconds limit, PoolStopLog log) {
    if (log == PoolStopLog::quiet) {
        quiet_ = true;
    }
    context_.stop();
    std::unique_lock lock(mutex_);
    const bool finished = finished_.wait_for(lock, limit, [this] { return running_ == 0; });
    for (auto& thread : threads_) {
        if (!thread.joinable()) {
            continue;
        }
        if (finished) {
            thread.join();  // it has left the pool; only its return is left
        } else {
            thread.detach();
        }
    }
    if (!finished && !quiet_) {
        poolLog().error("The pool stopped with a task still running on {} of its threads",
                        running_);
    }
    return finished;
}

// Asio lets run() resume after a handler threw, and a strand whose handler
// threw goes on with its next one. run() returns for good once stopped.
void WorkerPool::runCatchingEverything() {
    for (;;) {
        try {
            context_.run();
            return;
        } catch (const std::exception& error) {
            if (!quiet_) {
                poolLog().error("A queued task failed: {}",
                                Private{std::string_view(error.what())});
            }
        } catch (...) {
            if (!quiet_) {
                poolLog().error("A queued task failed: {}",
                                Private{std::string_view("an exception of an unknown type")});
            }
        }
    }
}

}  // namespace quillmere
