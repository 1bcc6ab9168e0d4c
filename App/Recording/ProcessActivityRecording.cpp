/*
 * Turns process-list rows into activities for the history and starts the recording loop over the
 * live process provider. The loop itself is the template in the header; the overload here fills in
 * the provider, the shared demand and, when none is given, the queue.
 */
#include "App/Recording/ProcessActivityRecording.h"

#include <string>

#include "App/Recording/RecordedMetric.h"

namespace quillmere {

std::vector<ProcessActivity> processActivities(const std::vector<ProcessRow>& rows) {
    std::vector<ProcessActivity> activities;
    activities.reserve(rows.size());
    for (const ProcessRow& row : rows) {
        // The sampler's stand-in for a name it could not read.
        if (row.name == "pid " + std::to_string(row.pid)) {
            continue;
        }
        if (auto activity = ProcessActivity::make(row.name, row.cpu, row.watts, row.footprint)) {
            activities.push_back(std::move(*activity));
        }
    }
    return activities;
}

RecordingHandle recordProcessActivity(std::shared_ptr<Scheduler> scheduler,
                                      std::shared_ptr<HistoryRecorder> recorder,
                                      std::shared_ptr<Executor> loopQueue) {
    if (!loopQueue) {
        loopQueue = RecordedMetric::recordingQueue();
    }
    // The provider type is spelled out because it cannot be deduced from a lambda.
    return recordProcessActivity<ProcessProvider>(
        std::move(scheduler), std::move(recorder), [] { return ProcessProvider::live(); },
        std::move(loopQueue), ProcessListDemand::shared());
}

}  // namespace quillmere
