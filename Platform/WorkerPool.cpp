#include "Platform/WorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

// The growing pool and scope a worker thread runs in; none elsewhere.
thread_local WorkerPool* currentPool = nullptr;
thread_local std::size_t currentSlot = 0;
thread_local int busyDepth = 0;

}  // namespace

WorkerPool::WorkerPool(std::string threadName, unsigned threadCount, int niceness)
    : threadName_(std::move(threadName)),
      niceness_(niceness),
      grows_(false),
      guard_(asio::make_work_guard(context_)) {
    std::lock_guard lock(mutex_);
    threads_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        startWorkerLocked(i);
    }
}

WorkerPool::WorkerPool(std::string threadName, Growth growth, int niceness)
    : threadName_(std::move(threadName)),
      niceness_(niceness),
      growth_(std::move(growth)),
      grows_(true),
      guard_(asio::make_work_guard(context_)) {
    if (!growth_.watch) {
        growth_.watch = LongTaskWatch::system();
    }
    std::lock_guard lock(mutex_);
    if (growth_.largestCount == 0) {
        return;  // a pool that runs nothing (the shared pools after their stop)
    }
    slots_.reserve(growth_.largestCount);
    slots_.emplace_back();
    startWorkerLocked(0);
    if (growth_.largestCount > 1) {
        watcher_ = std::thread([this] {
            pthread_setname_np(pthread_self(), (threadName_ + "-w").c_str());
            watchLongTasks();
        });
    }
}

void WorkerPool::releaseGrowing() {
    if (!grows_) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        called_.notify_all();
    }
    growth_.watch->close();
}

void WorkerPool::startWorkerLocked(std::size_t slot) {
    ++running_;
    threads_.emplace_back([this, slot] {
        pthread_setname_np(pthread_self(), threadName_.c_str());
        if (niceness_ != 0) {
            // Only this thread: on Linux the "process" priority of a tid is per thread.
            setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), niceness_);
        }
        if (grows_) {
            runGrowing(slot);
        } else {
            runCatchingEverything();
        }
        // Told under the lock: once a waiter sees the count drop, this
        // thread touches the pool no more.
        std::lock_guard lock(mutex_);
        --running_;
        finished_.notify_all();
    });
}

WorkerPool::~WorkerPool() {
    context_.stop();
    releaseGrowing();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    lock.unlock();
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

bool WorkerPool::stop(std::chrono::milliseconds limit, PoolStopLog log) {
    if (log == PoolStopLog::quiet) {
        quiet_ = true;
    }
    context_.stop();
    releaseGrowing();
    if (watcher_.joinable()) {
        watcher_.join();  // it runs no task: it ends at once
    }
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

namespace {

// Runs `run`, logging what it throws unless `quiet`; whether it returned.
template <typename Run>
bool ranWithoutThrowing(Run&& run, const std::atomic<bool>& quiet) {
    try {
        run();
        return true;
    } catch (const std::exception& error) {
        if (!quiet) {
            poolLog().error("A queued task failed: {}", Private{std::string_view(error.what())});
        }
    } catch (...) {
        if (!quiet) {
            poolLog().error("A queued task failed: {}",
                            Private{std::string_view("an exception of an unknown type")});
        }
    }
    return false;
}

}  // namespace

// Asio lets run() resume after a handler threw, and a strand whose handler
// threw goes on with its next one. run() returns for good once stopped.
void WorkerPool::runCatchingEverything() {
    while (!ranWithoutThrowing([this] { context_.run(); }, quiet_)) {
    }
}

void WorkerPool::runGrowing(std::size_t slot) {
    currentPool = this;
    currentSlot = slot;
    {
        std::lock_guard lock(mutex_);
        slots_[slot].id = std::this_thread::get_id();
    }
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            called_.wait(lock, [&] { return slots_[slot].working || stopping_; });
            if (stopping_) {
                return;
            }
        }
        ranWithoutThrowing([this] { context_.run_one(); }, quiet_);
        if (context_.stopped()) {
            return;
        }
        // Its task is over: one free worker is enough.
        std::lock_guard lock(mutex_);
        if (freeCountLocked() > 1) {
            slots_[slot].working = false;
            called_.notify_all();
        }
    }
}

unsigned WorkerPool::freeCountLocked() const {
    unsigned free = 0;
    for (const Slot& slot : slots_) {
        if (slot.working && !slot.stuck) {
            ++free;
        }
    }
    return free;
}

void WorkerPool::watchLongTasks() {
    while (growth_.watch->wait()) {
        std::vector<std::thread::id> stuck;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            armedFor_.reset();
            const auto now = growth_.watch->now();
            for (Slot& slot : slots_) {
                if (slot.working && !slot.stuck && slot.busySince &&
                    now - *slot.busySince >= growth_.longAfter) {
                    slot.stuck = true;
                    stuck.push_back(slot.id);
                }
            }
            if (freeCountLocked() == 0) {
                auto parked = std::find_if(slots_.begin(), slots_.end(),
                                           [](const Slot& slot) { return !slot.working; });
                if (parked != slots_.end()) {
                    parked->working = true;
                    called_.notify_all();
                } else if (slots_.size() < growth_.largestCount) {
                    slots_.emplace_back();
                    startWorkerLocked(slots_.size() - 1);
                    called_.notify_all();
                }
            }
            rearmLocked();
        }
        if (growth_.stuck) {
            for (const auto& id : stuck) {
                growth_.stuck(id);
            }
        }
    }
}

// The watch stands at the earliest instant a task now running counts as
// stuck; nothing when every running task already does.
void WorkerPool::rearmLocked() {
    std::optional<LongTaskWatch::Clock::time_point> earliest;
    for (const Slot& slot : slots_) {
        if (slot.busySince && !slot.stuck && (!earliest || *slot.busySince < *earliest)) {
            earliest = slot.busySince;
        }
    }
    if (earliest) {
        const auto when = *earliest + growth_.longAfter;
        if (armedFor_ != when) {
            armedFor_ = when;
            growth_.watch->arm(when);
        }
    } else if (armedFor_) {
        armedFor_.reset();
        growth_.watch->disarm();
    }
}

void WorkerPool::began() {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[currentSlot];
    slot.busySince = growth_.watch->now();
    if (!armedFor_) {
        armedFor_ = *slot.busySince + growth_.longAfter;
        growth_.watch->arm(*armedFor_);
    }
}

void WorkerPool::ended() {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[currentSlot];
    slot.busySince.reset();
    slot.stuck = false;
    rearmLocked();
}

WorkerPool::Busy::Busy() : pool_(currentPool) {
    if (pool_ != nullptr && busyDepth++ == 0) {
        pool_->began();
    }
}

WorkerPool::Busy::~Busy() {
    if (pool_ != nullptr && --busyDepth == 0) {
        pool_->ended();
    }
}

unsigned WorkerPool::workingCount() const {
    std::lock_guard lock(mutex_);
    if (!grows_) {
        return running_;
    }
    return static_cast<unsigned>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.working; }));
}

bool WorkerPool::waitForWorkingCount(unsigned count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return called_.wait_for(lock, limit, [&] {
        return static_cast<unsigned>(std::count_if(
                   slots_.begin(), slots_.end(), [](const Slot& s) { return s.working; })) == count;
    });
}

}  // namespace quillmere
