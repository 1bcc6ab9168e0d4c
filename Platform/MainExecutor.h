#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "Platform/Executor.h"

namespace quillmere {

// Handle of work posted for later; cancelling it keeps the work from running
// if it has not started yet. Copies share the same flag.
class DelayedTaskHandle {
public:
    DelayedTaskHandle() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { cancelled_->store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The executor of the user interface thread. The app binds it to its event
// loop; tests use ManualExecutor, which runs on virtual time.
class MainExecutor : public Executor {
public:
    virtual DelayedTaskHandle postAfter(std::chrono::nanoseconds delay, Task task) = 0;
};

}  // namespace quillmere
