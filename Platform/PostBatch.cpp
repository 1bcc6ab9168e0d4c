#include "Platform/PostBatch.h"

#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

struct Held {
    std::shared_ptr<Executor> executor;
    std::vector<Task> tasks;
};

// What a thread holds. Its lock is taken by that thread and, rarely, by
// one releasing a stuck thread's hand-offs.
struct OpenBatch {
    OpenBatch();
    ~OpenBatch();

    std::mutex mutex;        // guards held
    int depth = 0;           // touched by its thread only
    std::vector<Held> held;  // in the order each executor was first posted to
};

struct Registry {
    std::mutex mutex;
    std::map<std::thread::id, OpenBatch*> batches;
};

// Leaked: threads may end after the statics are gone.
Registry& registry() {
    static Registry* batches = new Registry();
    return *batches;
}

OpenBatch::OpenBatch() {
    std::lock_guard lock(registry().mutex);
    registry().batches[std::this_thread::get_id()] = this;
}

OpenBatch::~OpenBatch() {
    std::lock_guard lock(registry().mutex);
    registry().batches.erase(std::this_thread::get_id());
}

thread_local OpenBatch openBatch;

// Runs every task, also after one threw: a task left out would be a drain
// that never runs, and its stream would wait for it for good. The first
// failure goes on to the executor once all have run.
void runAll(std::vector<Task>& tasks) {
    std::exception_ptr failure;
    for (Task& task : tasks) {
        try {
            task();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void handOn(std::vector<Held>& held) {
    for (Held& group : held) {
        if (group.tasks.size() == 1) {
            group.executor->post(std::move(group.tasks.front()));
        } else {
            group.executor->post([tasks = std::move(group.tasks)]() mutable { runAll(tasks); });
        }
    }
}

}  // namespace

PostBatch::PostBatch() {
    ++openBatch.depth;
}

PostBatch::~PostBatch() {
    if (--openBatch.depth > 0) {
        return;
    }
    // Taken first: a task posted while handing these on goes out at once.
    std::vector<Held> held;
    {
        std::lock_guard lock(openBatch.mutex);
        held.swap(openBatch.held);
    }
    handOn(held);
}

void PostBatch::releaseOn(std::thread::id thread) {
    std::vector<Held> held;
    {
        // Under the registry's lock the thread cannot end (and its batch go).
        std::lock_guard lock(registry().mutex);
        const auto found = registry().batches.find(thread);
        if (found == registry().batches.end()) {
            return;
        }
        std::lock_guard batchLock(found->second->mutex);
        held.swap(found->second->held);
    }
    handOn(held);
}

void PostBatch::post(const std::shared_ptr<Executor>& executor, Task task) {
    if (openBatch.depth == 0) {
        executor->post(std::move(task));
        return;
    }
    std::lock_guard lock(openBatch.mutex);
    for (Held& group : openBatch.held) {
        if (group.executor == executor) {
            group.tasks.push_back(std::move(task));
            return;
        }
    }
    openBatch.held.push_back(Held{executor, {}});
    openBatch.held.back().tasks.push_back(std::move(task));
}

bool PostBatch::isOpen() {
    return openBatch.depth > 0;
}

}  // namespace quillmere
