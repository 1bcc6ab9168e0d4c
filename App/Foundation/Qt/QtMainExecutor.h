#pragma once

#include <QObject>

#include <memory>

#include "Platform/MainExecutor.h"

namespace quillmere {

// The main executor of the app, bound to Qt's event loop on the thread that
// made it (the GUI thread). post queues the task behind the events already
// waiting; postAfter starts a single-shot timer. Tasks run one at a time, in
// the order posted, never inside the post call, and only while the event loop
// runs. Both may be called from any thread.
//
// A cancelled handle keeps its task from running; the timer itself still
// fires and finds nothing to do. A delay is rounded up to whole milliseconds
// and never fires early. Tasks still waiting when the executor is destroyed
// are dropped.
class QtMainExecutor final : public MainExecutor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;
    QtMainExecutor(const QtMainExecutor&) = delete;
    QtMainExecutor& operator=(const QtMainExecutor&) = delete;

    void post(Task task) override;
    DelayedTaskHandle postAfter(std::chrono::nanoseconds delay, Task task) override;
    bool isCurrent() const override;

private:
    void startTimer(std::chrono::steady_clock::time_point deadline, Task task,
                    DelayedTaskHandle handle);

    // Lives on the GUI thread: queued calls and timers run in its thread.
    std::unique_ptr<QObject> context_;
};

}  // namespace quillmere
