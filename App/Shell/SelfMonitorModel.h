#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "Core/MetricReading.h"
#include "Core/MetricRingBuffer.h"
#include "Core/Scheduler.h"
#include "Platform/Executor.h"
#include "Providers/SelfUsage.h"
#include "Providers/SelfUsageProvider.h"

namespace quillmere {

// What the app itself costs: its latest self-usage sample, the CPU of the
// last minute, and the scheduler's sampling jobs as of the latest reading.
// Samples "self-usage" once a second, interactively (paused while the user is
// away, slower in Low Power Mode), only between start() and stop(): the
// self-monitor panel starts it when it shows and stops it when it closes.
//
//   auto model = SelfMonitorModel::make(scheduler, main);
//   token = model->usage().observe(view, [](View& v) { v.refresh(); });
//   model->start();   // the first value about two ticks later
//   model->stop();    // values cleared; a shown reason stays
//
// Each property notifies only when its value changes. Main thread only; the
// readings come back through the subscription's stream on `main`, which keeps
// only the newest one, so a busy main thread skips readings instead of
// queueing them.
class SelfMonitorModel : public std::enable_shared_from_this<SelfMonitorModel> {
    struct PassKey {};

public:
    static constexpr int historyCapacity = 60;
    static constexpr auto interval = std::chrono::seconds(1);

    using ProviderFactory = std::function<SelfUsageProvider()>;

    // `makeProvider` builds the sampler on the scheduler's queue; the live
    // reader of this process unless a test gives its own.
    static std::shared_ptr<SelfMonitorModel> make(std::shared_ptr<Scheduler> scheduler,
                                                  std::shared_ptr<Executor> main,
                                                  ProviderFactory makeProvider = {});

    SelfMonitorModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<Executor> main,
                     ProviderFactory makeProvider);
    SelfMonitorModel(const SelfMonitorModel&) = delete;
    SelfMonitorModel& operator=(const SelfMonitorModel&) = delete;

    // The latest sample; none before the first value and after stop().
    ObservableValue<std::optional<SelfUsage>>& usage() { return usage_; }
    const ObservableValue<std::optional<SelfUsage>>& usage() const { return usage_; }
    // Minimum, maximum, mean and count of the last 60 CPU values.
    ObservableValue<std::optional<MetricRingBuffer::Statistics>>& cpuMinute() { return cpuMinute_; }
    const ObservableValue<std::optional<MetricRingBuffer::Statistics>>& cpuMinute() const {
        return cpuMinute_;
    }
    // Sorted by metric identifier.
    ObservableValue<std::vector<Scheduler::ActiveMetric>>& activeMetrics() { return activeMetrics_; }
    const ObservableValue<std::vector<Scheduler::ActiveMetric>>& activeMetrics() const {
        return activeMetrics_;
    }
    // The sentence of the latest unavailable reading, until a value arrives.
    ObservableValue<std::optional<std::string>>& unavailableReason() { return unavailableReason_; }
    const ObservableValue<std::optional<std::string>>& unavailableReason() const {
        return unavailableReason_;
    }

    // One registration on all four properties, for a view that shows them all.
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        std::vector<ObserverToken> tokens;
        tokens.push_back(usage_.observe(owner, handle));
        tokens.push_back(cpuMinute_.observe(owner, handle));
        tokens.push_back(activeMetrics_.observe(owner, handle));
        tokens.push_back(unavailableReason_.observe(owner, handle));
        return ObserverToken::merging(std::move(tokens));
    }

    // Begins sampling unless it already runs; returns at once.
    void start();
    // Ends sampling and clears the values, the CPU history and the list; the
    // unavailable reason stays until the next value. Idle: changes nothing.
    void stop();
    bool isSampling() const { return sampling_ != nullptr; }

private:
    void apply(std::uint64_t session, const MetricReading<SelfUsage>& reading,
               std::vector<Scheduler::ActiveMetric> metrics);

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Executor> main_;
    ProviderFactory makeProvider_;
    MetricRingBuffer cpuHistory_{historyCapacity};
    std::unique_ptr<Scheduler::Stream<SelfUsage>> sampling_;
    // Counts the starts, so a list fetched for a reading of an earlier run
    // that comes back after stop() is dropped rather than refilling the model.
    std::uint64_t session_ = 0;

    ObservableValue<std::optional<SelfUsage>> usage_{std::nullopt};
    ObservableValue<std::optional<MetricRingBuffer::Statistics>> cpuMinute_{std::nullopt};
    ObservableValue<std::vector<Scheduler::ActiveMetric>> activeMetrics_{{}};
    ObservableValue<std::optional<std::string>> unavailableReason_{std::nullopt};
};

}  // namespace quillmere
