/*
 * Runs tasks on the thread of context_, a bare QObject that serves as the receiver of queued calls
 * and timers. postAfter fixes a deadline, hops to that thread through post when called from
 * another, and startTimer turns the time left into a timer interval.
 */
#include "App/Foundation/Qt/QtMainExecutor.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <limits>

namespace quillmere {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(Task task) {
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

DelayedTaskHandle QtMainExecutor::postAfter(std::chrono::nanoseconds delay, Task task) {
    DelayedTaskHandle handle;
    // A negative delay counts as zero.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::max(delay, std::chrono::nanoseconds::zero());
    if (isCurrent()) {
        startTimer(deadline, std::move(task), handle);
    } else {
        // Timers start on their own thread; the deadline was fixed above, so
        // the hop does not lengthen the delay.
        post([this, deadline, task = std::move(task), handle]() mutable {
            startTimer(deadline, std::move(task), handle);
        });
    }
    return handle;
}

bool QtMainExecutor::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

void QtMainExecutor::startTimer(std::chrono::steady_clock::time_point deadline, Task task,
                                DelayedTaskHandle handle) {
    using namespace std::chrono;
    // Measured afresh, so time spent in the hop is taken off. With 1,500,000 ns left, (1,500,000 +
    // 999,999) / 1,000,000 gives 2 ms; a deadline already past gives 0.
    const auto left = duration_cast<nanoseconds>(deadline - steady_clock::now());
    // Rounded up: a timer never fires before its deadline.
    const auto milliseconds =
        std::min<long long>((std::max(left, nanoseconds::zero()).count() + 999'999) / 1'000'000,
                            std::numeric_limits<int>::max());
    QTimer::singleShot(static_cast<int>(milliseconds), Qt::PreciseTimer, context_.get(),
                       [task = std::move(task), handle] {
                           // Checked when the timer fires, so a cancel made while it was running
                           // still counts.
                           if (!handle.isCancelled()) {
                               task();
                           }
                       });
}

}  // namespace quillmere
