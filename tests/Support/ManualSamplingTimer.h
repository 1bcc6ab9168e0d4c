#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/SamplingTimer.h"
#include "Platform/ManualExecutor.h"

namespace quillmere::testing {

// A SamplingTimer on a ManualExecutor's virtual time: ticks and submitted work
// run when the test advances or drains the executor. It records how it was
// armed so tests can check intervals and leeways.
class ManualSamplingTimer final : public SamplingTimer {
public:
    struct Arming {
        Duration interval;
        Duration leeway;
    };

    ManualSamplingTimer(std::shared_ptr<ManualExecutor> executor, std::string label,
                        std::function<void()> handler);
    ~ManualSamplingTimer() override;

    void schedule(Duration interval, Duration leeway) override;
    void cancel() override;
    void perform(Task work) override;

    const std::string& label() const { return label_; }
    bool isArmed() const;
    std::vector<Arming> armings() const;
    int cancelCount() const;

    // Runs the handler once now, as if a tick came.
    void fireNow();

private:
    void armNextTick();

    std::shared_ptr<ManualExecutor> executor_;
    std::string label_;
    std::function<void()> handler_;
    mutable std::mutex mutex_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    DelayedTaskHandle pending_;
    bool armed_ = false;
    Duration interval_{0};
    std::vector<Arming> armings_;
    int cancels_ = 0;
};

class ManualSamplingTimerFactory final : public SamplingTimerFactory {
public:
    explicit ManualSamplingTimerFactory(std::shared_ptr<ManualExecutor> executor)
        : executor_(std::move(executor)) {}

    std::shared_ptr<SamplingTimer> makeTimer(std::string label,
                                             std::function<void()> handler) const override;

    // Every timer made so far, oldest first.
    std::vector<std::shared_ptr<ManualSamplingTimer>> timers() const;
    std::shared_ptr<ManualSamplingTimer> lastTimer(const std::string& label) const;

private:
    std::shared_ptr<ManualExecutor> executor_;
    mutable std::mutex mutex_;
    mutable std::vector<std::weak_ptr<ManualSamplingTimer>> timers_;
};

}  // namespace quillmere::testing
