/*
 * Makes a timer source on demand, guards it with a mutex, and posts extra work to the same serial
 * queue that the source is given.
 */
#include "Core/DispatchSamplingTimer.h"

namespace quillmere {

DispatchSamplingTimer::DispatchSamplingTimer(std::shared_ptr<SerialQueue> queue,
                                             std::function<void()> handler)
    : queue_(std::move(queue)), handler_(std::move(handler)) {}

DispatchSamplingTimer::~DispatchSamplingTimer() {
    cancel();
}

void DispatchSamplingTimer::schedule(Duration interval, Duration leeway) {
    std::lock_guard lock(sourceMutex_);
    if (!source_) {
        // The queue and handler are passed without a move, as a schedule after a cancel needs them
        // again.
        source_ = std::make_unique<TimerSource>(queue_, handler_);
    }
    source_->schedule(interval, leeway);
}

void DispatchSamplingTimer::cancel() {
    // Taken out under the lock but cancelled after it is dropped, so the mutex is free while the
    // source's cancel runs and a second cancel finds nothing.
    std::unique_ptr<TimerSource> source;
    {
        std::lock_guard lock(sourceMutex_);
        source = std::move(source_);
    }
    if (source) {
        source->cancel();
    }
}

void DispatchSamplingTimer::perform(Task work) {
    queue_->post(std::move(work));
}

bool DispatchSamplingTimer::isArmed() const {
    std::lock_guard lock(sourceMutex_);
    return source_ && source_->isArmed();
}

std::shared_ptr<SamplingTimer> DispatchSamplingTimerFactory::makeTimer(
    std::string label, std::function<void()> handler) const {
    auto queue = queue_ ? queue_ : SerialQueue::make(queueLabelPrefix + label);
    return std::make_shared<DispatchSamplingTimer>(std::move(queue), std::move(handler));
}

}  // namespace quillmere
