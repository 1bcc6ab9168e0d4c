#pragma once

#include <memory>
#include <mutex>

#include "Core/SamplingTimer.h"
#include "Platform/SerialQueue.h"
#include "Platform/TimerSource.h"

namespace quillmere {

// A SamplingTimer on a serial queue. The timer source is made on first arm
// and dropped by cancel; arming after a cancel makes a new one.
class DispatchSamplingTimer final : public SamplingTimer {
public:
    DispatchSamplingTimer(std::shared_ptr<SerialQueue> queue, std::function<void()> handler);
    ~DispatchSamplingTimer() override;

    void schedule(Duration interval, Duration leeway) override;
    void cancel() override;
    void perform(Task work) override;

    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }
    bool isArmed() const;

private:
    std::shared_ptr<SerialQueue> queue_;
    std::function<void()> handler_;
    mutable std::mutex sourceMutex_;
    std::unique_ptr<TimerSource> source_;
};

// Makes DispatchSamplingTimers. Without a queue of its own, every timer gets a
// new serial queue labelled "com.kestrova.quillmere.sampling." followed by the
// timer's label, on the shared sampling pool; with one, every timer runs on it.
class DispatchSamplingTimerFactory final : public SamplingTimerFactory {
public:
    static constexpr const char* queueLabelPrefix = "com.kestrova.quillmere.sampling.";

    explicit DispatchSamplingTimerFactory(std::shared_ptr<SerialQueue> queue = nullptr)
        : queue_(std::move(queue)) {}

    std::shared_ptr<SamplingTimer> makeTimer(std::string label,
                                             std::function<void()> handler) const override;

    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }

private:
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace quillmere
