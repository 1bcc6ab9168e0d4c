/*
 * Publishes this process's own usage as observable values, fed by a timed subscription. start()
 * opens the stream; for each reading, the consumer asks the scheduler for its active metrics, and
 * only with that answer does apply() set the list and the sample together. The answer can arrive
 * after a stop() or a restart, so the held stream and the session number decide whether it still
 * counts. stop() cancels the stream and empties what apply() filled, apart from the reason text.
 */
#include "App/Shell/SelfMonitorModel.h"

#include "Core/SubscriptionKind.h"

namespace quillmere {

std::shared_ptr<SelfMonitorModel> SelfMonitorModel::make(std::shared_ptr<Scheduler> scheduler,
                                                         std::shared_ptr<Executor> main,
                                                         ProviderFactory makeProvider) {
    if (!makeProvider) {
        makeProvider = [] { return SelfUsageProvider::live(); };
    }
    return std::make_shared<SelfMonitorModel>(PassKey{}, std::move(scheduler), std::move(main),
                                              std::move(makeProvider));
}

SelfMonitorModel::SelfMonitorModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                                   std::shared_ptr<Executor> main, ProviderFactory makeProvider)
    : scheduler_(std::move(scheduler)),
      main_(std::move(main)),
      makeProvider_(std::move(makeProvider)) {}

void SelfMonitorModel::start() {
    if (sampling_) {
        return;
    }
    // After start, stop, start the number is 2: a list requested in run 1 then fails the
    // comparison in apply(), though sampling_ is set again and would let it through.
    const std::uint64_t session = ++session_;
    auto stream = scheduler_->subscribe<SelfUsageProvider>(interval, SubscriptionKind::interactive,
                                                           makeProvider_);
    // The consumer holds the model weakly and the scheduler strongly: a
    // released model drops its readings until the stream ends.
    stream.consume(main_, [weak = weak_from_this(), scheduler = scheduler_, main = main_,
                           session](MetricReading<SelfUsage> reading) {
        scheduler->activeMetrics(
            main, [weak, session, reading = std::move(reading)](
                      std::vector<Scheduler::ActiveMetric> metrics) {
                if (auto self = weak.lock()) {
                    self->apply(session, reading, std::move(metrics));
                }
            });
    });
    sampling_ = std::make_unique<Scheduler::Stream<SelfUsage>>(std::move(stream));
}

void SelfMonitorModel::stop() {
    if (sampling_) {
        sampling_->cancel();
        sampling_.reset();
    }
    cpuHistory_.removeAll();
    usage_.set(std::nullopt);
    cpuMinute_.set(std::nullopt);
    activeMetrics_.set({});
}

void SelfMonitorModel::apply(std::uint64_t session, const MetricReading<SelfUsage>& reading,
                             std::vector<Scheduler::ActiveMetric> metrics) {
    if (!sampling_ || session != session_) {
        return;
    }
    activeMetrics_.set(std::move(metrics));
    if (const SelfUsage* sample = reading.sample()) {
        // The sample joins the history before the statistics are taken, so cpuMinute_ includes it.
        cpuHistory_.append(*reading.timestamp(), sample->cpu);
        usage_.set(*sample);
        cpuMinute_.set(cpuHistory_.statistics(0));
        unavailableReason_.set(std::nullopt);
        return;
    }
    // A not-ready error changes nothing beyond the list set above; other errors give a reason and
    // leave the last usage on show.
    if (const MetricError* error = reading.error(); error && !error->isNotReady()) {
        unavailableReason_.set(error->reason());
    }
}

}  // namespace quillmere
