#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/Executor.h"
#include "Platform/PostBatch.h"

namespace quillmere {

// A one-consumer stream that keeps only its newest undelivered element.
//
// The producer yields from any thread; each yield replaces the pending element
// and posts at most one drain to the consumer's executor, so a slow consumer
// sees fewer elements and never slows the producer. The producer may finish the
// stream (pending elements are still delivered) and the consumer may cancel it
// (nothing is delivered afterwards). Either way the termination handler runs
// exactly once, also when it is installed after the stream already ended.
template <class T>
class LatestChannel : public std::enable_shared_from_this<LatestChannel<T>> {
public:
    enum class Termination { finished, cancelled };
    enum class YieldResult { enqueued, replaced, terminated };

    static std::shared_ptr<LatestChannel> make() { return std::make_shared<LatestChannel>(); }

    // Producer side.
    YieldResult yield(T element);
    void finish();

    // Consumer side. `onElement` runs on `executor`; `onFinished` runs there
    // once after the last element of a finished stream. Attach once. The
    // channel does not keep the executor alive: executors queue work that
    // often leads back to the channel, and owning both ways would leak.
    void consume(std::shared_ptr<Executor> executor, std::function<void(T)> onElement,
                 std::function<void()> onFinished = {});
    void cancel();

    void onTermination(std::function<void(Termination)> handler);

    bool isTerminated() const;
    bool isCancelled() const;

private:
    void postDrainLocked();
    void drain();
    void terminate(Termination how);

    mutable std::mutex mutex_;
    std::optional<T> pending_;
    bool drainPosted_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    bool finishDelivered_ = false;
    std::weak_ptr<Executor> executor_;
    // Shared so a drain can call it outside the lock while a concurrent (or
    // re-entrant) cancel drops the channel's own reference.
    std::shared_ptr<const std::function<void(T)>> onElement_;
    std::function<void()> onFinished_;
    std::optional<Termination> termination_;
    std::function<void(Termination)> terminationHandler_;
};

// The consumer's end of a channel: consuming, cancelling, and cancelling by
// going away, so a consumer that is dropped ends its stream instead of
// leaving the producer yielding to nobody.
template <class T>
class LatestReceiver {
public:
    LatestReceiver() = default;
    explicit LatestReceiver(std::shared_ptr<LatestChannel<T>> channel)
        : channel_(std::move(channel)) {}
    LatestReceiver(LatestReceiver&& other) noexcept = default;
    LatestReceiver& operator=(LatestReceiver&& other) noexcept {
        if (this != &other) {
            cancel();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    LatestReceiver(const LatestReceiver&) = delete;
    LatestReceiver& operator=(const LatestReceiver&) = delete;
    ~LatestReceiver() { cancel(); }

    void consume(std::shared_ptr<Executor> executor, std::function<void(T)> onElement,
                 std::function<void()> onFinished = {}) {
        if (channel_) {
            channel_->consume(std::move(executor), std::move(onElement), std::move(onFinished));
        }
    }
    void cancel() {
        if (channel_) {
            channel_->cancel();
        }
    }
    bool isTerminated() const { return !channel_ || channel_->isTerminated(); }

    const std::shared_ptr<LatestChannel<T>>& channel() const { return channel_; }

private:
    std::shared_ptr<LatestChannel<T>> channel_;
};

template <class T>
typename LatestChannel<T>::YieldResult LatestChannel<T>::yield(T element) {
    std::lock_guard lock(mutex_);
    if (finished_ || cancelled_) {
        return YieldResult::terminated;
    }
    const bool replaced = pending_.has_value();
    pending_ = std::move(element);
    postDrainLocked();
    return replaced ? YieldResult::replaced : YieldResult::enqueued;
}

template <class T>
void LatestChannel<T>::finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_ || cancelled_) {
            return;
        }
        finished_ = true;
        postDrainLocked();
    }
    terminate(Termination::finished);
}

template <class T>
void LatestChannel<T>::consume(std::shared_ptr<Executor> executor, std::function<void(T)> onElement,
                               std::function<void()> onFinished) {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return;
    }
    executor_ = std::move(executor);
    onElement_ = std::make_shared<const std::function<void(T)>>(std::move(onElement));
    onFinished_ = std::move(onFinished);
    if (pending_ || finished_) {
        postDrainLocked();
    }
}

template <class T>
void LatestChannel<T>::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            return;
        }
        cancelled_ = true;
        pending_.reset();
        // Drop the consumer's closures now: they often hold what owns this channel.
        onElement_ = nullptr;
        onFinished_ = nullptr;
        executor_.reset();
        if (finished_) {
            return;  // already terminated as finished; the handler has run
        }
    }
    terminate(Termination::cancelled);
}

template <class T>
void LatestChannel<T>::onTermination(std::function<void(Termination)> handler) {
    std::optional<Termination> already;
    {
        std::lock_guard lock(mutex_);
        if (!termination_) {
            terminationHandler_ = std::move(handler);
            return;
        }
        already = termination_;
    }
    handler(*already);
}

template <class T>
bool LatestChannel<T>::isTerminated() const {
    std::lock_guard lock(mutex_);
    return finished_ || cancelled_;
}

template <class T>
bool LatestChannel<T>::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

template <class T>
void LatestChannel<T>::postDrainLocked() {
    if (drainPosted_) {
        return;
    }
    auto executor = executor_.lock();
    if (!executor) {
        return;
    }
    drainPosted_ = true;
    // Within a round of sampling ticks the drain goes out with the round's
    // others, once per executor.
    PostBatch::post(executor, [self = this->shared_from_this()] { self->drain(); });
}

template <class T>
void LatestChannel<T>::drain() {
    std::optional<T> element;
    std::shared_ptr<const std::function<void(T)>> onElement;
    std::function<void()> onFinished;
    {
        std::lock_guard lock(mutex_);
        drainPosted_ = false;
        if (cancelled_) {
            return;
        }
        element = std::move(pending_);
        pending_.reset();
        if (element) {
            onElement = onElement_;
        }
        if (finished_ && !finishDelivered_) {
            finishDelivered_ = true;
            onFinished = std::move(onFinished_);
            onElement_ = nullptr;
        }
    }
    if (element && onElement && *onElement) {
        (*onElement)(std::move(*element));
    }
    if (onFinished) {
        onFinished();
    }
}

template <class T>
void LatestChannel<T>::terminate(Termination how) {
    std::function<void(Termination)> handler;
    {
        std::lock_guard lock(mutex_);
        if (termination_) {
            return;
        }
        termination_ = how;
        handler = std::move(terminationHandler_);
    }
    if (handler) {
        handler(how);
    }
}

}  // namespace quillmere
