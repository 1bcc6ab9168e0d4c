#include "Platform/SerialQueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Logger.h"

namespace quillmere {
namespace {

// A fixed set of threads running one io_context forever. Unlike
// asio::thread_pool it lets every worker be named and given its priority.
class SharedPool {
public:
    SharedPool(std::string_view threadName, unsigned threadCount, int niceness)
        : guard_(asio::make_work_guard(context_)) {
        threads_.reserve(threadCount);
        for (unsigned i = 0; i < threadCount; ++i) {
            threads_.emplace_back([this, name = std::string(threadName), niceness] {
                pthread_setname_np(pthread_self(), name.c_str());
                if (niceness != 0) {
                    // Only this thread: on Linux the "process" priority of a tid is per thread.
                    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), niceness);
                }
                runCatchingEverything();
            });
            threads_.back().detach();
        }
    }

    asio::io_context& context() { return context_; }

private:
    // A task that throws ends its own run, never the thread: the thread logs
    // it and goes back to work. Asio lets run() resume after a handler threw,
    // and a strand whose handler threw goes on with its next one.
    void runCatchingEverything() {
        for (;;) {
            try {
                context_.run();
                return;  // stopped; the work guard makes that "never"
            } catch (const std::exception& error) {
                poolLog().error("A queued task failed: {}",
                                Private{std::string_view(error.what())});
            } catch (...) {
                poolLog().error("A queued task failed: {}",
                                Private{std::string_view("an exception of an unknown type")});
            }
        }
    }

    static const Logger& poolLog() {
        static const Logger logger("com.kestrova.quillmere", "queues");
        return logger;
    }

    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::vector<std::thread> threads_;
};

unsigned utilityThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}

}  // namespace

asio::io_context& SerialQueue::sharedContext(QueuePriority priority) {
    // Deliberately leaked: the pools outlive every queue, including those
    // still referenced by static objects while the process exits.
    if (priority == QueuePriority::background) {
        static SharedPool* background = new SharedPool("qm-background", 2, 10);
        return background->context();
    }
    static SharedPool* sampling = new SharedPool("qm-sampling", utilityThreadCount(), 0);
    return sampling->context();
}

std::shared_ptr<SerialQueue> SerialQueue::make(std::string label, QueuePriority priority) {
    return std::make_shared<SerialQueue>(std::move(label), priority);
}

SerialQueue::SerialQueue(std::string label, QueuePriority priority)
    : label_(std::move(label)),
      strand_(asio::make_strand(sharedContext(priority).get_executor())) {}

void SerialQueue::post(Task task) {
    asio::post(strand_, std::move(task));
}

bool SerialQueue::isCurrent() const {
    return strand_.running_in_this_thread();
}

}  // namespace quillmere
