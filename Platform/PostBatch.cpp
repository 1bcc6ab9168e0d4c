#include "Platform/PostBatch.h"

#include <exception>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

struct Held {
    std::shared_ptr<Executor> executor;
    std::vector<Task> tasks;
};

struct OpenBatch {
    int depth = 0;
    std::vector<Held> held;  // in the order each executor was first posted to
};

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

}  // namespace

PostBatch::PostBatch() {
    ++openBatch.depth;
}

PostBatch::~PostBatch() {
    if (--openBatch.depth > 0) {
        return;
    }
    // Taken first: a task posted while handing these on goes out at once.
    std::vector<Held> held = std::move(openBatch.held);
    openBatch.held.clear();
    for (Held& group : held) {
        if (group.tasks.size() == 1) {
            group.executor->post(std::move(group.tasks.front()));
        } else {
            group.executor->post([tasks = std::move(group.tasks)]() mutable { runAll(tasks); });
        }
    }
}

void PostBatch::post(const std::shared_ptr<Executor>& executor, Task task) {
    if (openBatch.depth == 0) {
        executor->post(std::move(task));
        return;
    }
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
