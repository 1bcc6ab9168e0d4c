#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "App/Recording/RecordingHandle.h"
#include "Core/MetricProvider.h"
#include "Core/Scheduler.h"
#include "Core/SubscriptionKind.h"
#include "Platform/Executor.h"
#include "Providers/ProcessListDemand.h"
#include "Providers/ProcessProvider.h"
#include "Providers/ProcessSample.h"
#include "Store/HistoryRecorder.h"
#include "Store/ProcessActivity.h"

namespace quillmere {

// The activities of a listing's rows, in row order. A row named "pid " and
// its own pid is one whose name could not be read and is left out, as is a
// row whose name leaves nothing once normalised.
std::vector<ProcessActivity> processActivities(const std::vector<ProcessRow>& rows);

// The per-process recording loop: a background subscription to the process
// list every 10 seconds, each listing's activities handed to the recorder.
// It holds a claim on the process-list demand from its start until its
// stream ends, and releases it exactly once, whether the handle is cancelled
// or the scheduler finishes the stream. A null loop queue means the shared
// recording queue.
RecordingHandle recordProcessActivity(std::shared_ptr<Scheduler> scheduler,
                                      std::shared_ptr<HistoryRecorder> recorder,
                                      std::shared_ptr<Executor> loopQueue = nullptr);

// The same loop over any provider of process samples (tests use scripted
// ones) and any demand.
template <MetricProvider P>
    requires std::same_as<typename P::Sample, ProcessSample>
RecordingHandle recordProcessActivity(std::shared_ptr<Scheduler> scheduler,
                                      std::shared_ptr<HistoryRecorder> recorder,
                                      std::function<P()> makeProvider,
                                      std::shared_ptr<Executor> loopQueue,
                                      const std::shared_ptr<ProcessListDemand>& demand) {
    std::shared_ptr<ProcessListDemand::Claim> claim = demand->claim();
    auto stream = scheduler->template subscribe<P>(std::chrono::seconds(10),
                                                   SubscriptionKind::background,
                                                   std::move(makeProvider));
    auto channel = stream.channel();
    stream.consume(
        std::move(loopQueue),
        [scheduler, recorder, claim](MetricReading<ProcessSample> reading) {
            const ProcessSample* sample = reading.sample();
            if (!sample || !sample->listing) {
                return;
            }
            recorder->recordProcesses(processActivities(sample->listing->rows),
                                      *reading.timestamp());
        },
        [claim] { claim->release(); });
    auto receiver = std::make_shared<Scheduler::Stream<ProcessSample>>(std::move(stream));
    return RecordingHandle(
        [receiver, claim] {
            receiver->cancel();
            claim->release();
        },
        [channel] { return channel->isTerminated(); });
}

}  // namespace quillmere
