#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/SystemEvents.h"
#include "App/Recording/RecordedMetric.h"
#include "App/Recording/RecordingHandle.h"
#include "App/Recording/WorkChain.h"
#include "Core/SamplingTimer.h"
#include "Core/Scheduler.h"
#include "Platform/Executor.h"
#include "Platform/Logger.h"
#include "Store/HistoryJanitor.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryReader.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistoryState.h"

namespace quillmere {

// The one place through which the app turns history recording on and off
// and changes what the history keeps. It owns a recorder exactly while
// recording is on, runs the catalogue's recording loops and the per-process
// loop, records sleep, wake and Low Power Mode, prunes the history hourly
// while nothing records, and publishes the recording state and a generation
// that grows whenever stored history was removed, so views reload. It also
// keeps why a series gets no readings on this machine, so the page can say
// so in place of an empty chart.
//
// Every change of the store (recorder start and stop, per-process switching,
// erase, deletion, upkeep) runs through one chain of work, one at a time in
// the order asked for. Main thread only; replies from the store's queues hop
// back to it and never overwrite the state for a recorder that is no longer
// the current one.
class HistoryController : public std::enable_shared_from_this<HistoryController> {
public:
    using RecorderFactory = std::function<std::shared_ptr<HistoryRecorder>(
        std::vector<SeriesKey> keys, HistoryLocation location,
        std::shared_ptr<const SamplingTimerFactory> timerFactory)>;
    using ProcessLoopStarter = std::function<RecordingHandle(std::shared_ptr<Scheduler>,
                                                             std::shared_ptr<HistoryRecorder>)>;

    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<Executor> main;
        HistoryLocation location;
        std::vector<RecordedMetric> metrics;
        std::shared_ptr<HistoryReader> reader;
        std::shared_ptr<HistoryJanitor> janitor;
        // Handed to every recorder; the app passes none. Also makes the
        // upkeep timer when given.
        std::shared_ptr<const SamplingTimerFactory> timerFactory;
        // Absent: no sleep, wake or Low Power Mode events.
        std::shared_ptr<SystemEvents> systemEvents;
        // Defaults: a recorder on the system clocks; the live process loop;
        // the shared recording queue; a utility queue for erasing without a
        // recorder.
        RecorderFactory makeRecorder;
        ProcessLoopStarter startProcessLoop;
        std::shared_ptr<Executor> loopQueue;
        std::shared_ptr<Executor> eraseQueue;
    };

    // By series: why this machine gives it no readings.
    using UnavailableReasons = std::unordered_map<SeriesKey, std::string>;

    static constexpr int quitFlushMilliseconds = 500;

    static std::shared_ptr<HistoryController> make(Dependencies dependencies);
    // The app's controller: default location, catalogue for the battery
    // probe's answer, a reader and a janitor of its own.
    static std::shared_ptr<HistoryController> live(std::shared_ptr<AppSettings> settings,
                                                   std::shared_ptr<Scheduler> scheduler,
                                                   std::shared_ptr<Executor> main,
                                                   bool hasBattery,
                                                   std::shared_ptr<SystemEvents> systemEvents);

    explicit HistoryController(Dependencies dependencies);
    ~HistoryController();
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;

    // --- Observed. ---
    const HistoryState& state() const { return state_.get(); }
    std::int64_t generation() const { return generation_.get(); }
    ObservableValue<HistoryState>& stateValue() { return state_; }
    ObservableValue<std::int64_t>& generationValue() { return generation_; }
    // The catalogue's series this system never gives a value, and every
    // series of an entry whose sampler said on its latest reading that it
    // cannot read the metric here, with the sampler's reason. An entry's
    // reason goes when it reads again; it stays while recording is off, as
    // it is about the machine.
    const UnavailableReasons& unavailableReasons() const { return unavailableReasons_.get(); }
    ObservableValue<UnavailableReasons>& unavailableReasonsValue() { return unavailableReasons_; }

    // --- Read access. ---
    const std::shared_ptr<HistoryRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<HistoryReader>& reader() const { return reader_; }
    const HistoryLocation& location() const { return location_; }
    const std::vector<SeriesKey>& keys() const { return keys_; }
    bool hasUpkeepTimer() const { return upkeepTimer_ != nullptr; }

    // --- Operations. ---
    // Creates a recorder and starts recording, unless one runs.
    void start();
    // Stops recording and drops the recorder; pausing notes a paused event.
    void stop(bool pausing);
    // Writes the history setting and starts or stops recording.
    void setEnabled(bool enabled);
    // Writes the per-process setting, starts process recording or erases
    // process history.
    void setProcessAttribution(bool enabled);
    // Deletes all history; `completion` runs on main when that is done, with
    // the generation one higher.
    void deleteHistory(std::function<void()> completion = {});
    // Stops recording at termination, blocking at most 500 ms for the
    // recorder's final write (posted work no longer runs then).
    void flushAtQuit();
    // Appends an operation to the work chain; it calls `done` when finished.
    void enqueue(WorkChain::Work work);
    // The launch path while history is off: an upkeep run that may start the
    // hourly timer.
    void enqueueUpkeep();
    // Also while history is off: one reading of each entry's sampler, so
    // unavailableReasons says why a series never has readings here without
    // recording first. Records nothing; does nothing while recording, whose
    // loops tell the same.
    void readAvailability();
    // Janitor upkeep while no recorder runs (a step of the work chain).
    void runUpkeep(bool startTimer, WorkChain::Done done);

private:
    void cancelSubscriptions();
    void startProcessRecording();
    void observeSystemEvents();
    void setStateIfCurrent(const std::shared_ptr<HistoryRecorder>& recorder, HistoryState state);
    void cancelUpkeepTimer();
    void setEntryReason(std::size_t entry, std::optional<std::string> reason);
    // Hands an entry's availability, told on the loop queue, to main.
    RecordedMetric::Availability availabilityOf(std::size_t entry);
    UnavailableReasons joinedReasons() const;

    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Executor> main_;
    HistoryLocation location_;
    std::vector<RecordedMetric> metrics_;
    std::vector<SeriesKey> keys_;
    std::shared_ptr<HistoryReader> reader_;
    std::shared_ptr<HistoryJanitor> janitor_;
    std::shared_ptr<const SamplingTimerFactory> timerFactory_;
    std::shared_ptr<const SamplingTimerFactory> upkeepTimerFactory_;
    std::shared_ptr<SystemEvents> systemEvents_;
    RecorderFactory makeRecorder_;
    ProcessLoopStarter startProcessLoop_;
    std::shared_ptr<Executor> loopQueue_;
    std::shared_ptr<Executor> eraseQueue_;
    Logger logger_;

    ObservableValue<HistoryState> state_{HistoryState::stopped()};
    ObservableValue<std::int64_t> generation_{0};
    // By catalogue entry: its sampler's unavailable reason.
    std::vector<std::optional<std::string>> entryReasons_;
    ObservableValue<UnavailableReasons> unavailableReasons_{{}};
    std::shared_ptr<HistoryRecorder> recorder_;
    WorkChain chain_;
    std::shared_ptr<SamplingTimer> upkeepTimer_;
    std::vector<RecordingHandle> subscriptions_;
    // The readings of readAvailability, until each has told.
    std::vector<RecordingHandle> probes_;
    std::optional<LatestReceiver<HistoryState>> stateFollowing_;
    std::optional<RecordingHandle> processSubscription_;
    std::unique_ptr<SystemEvents::Observation> observation_;
};

}  // namespace quillmere
