/*
 * Turns history recording on and off on the main thread and keeps every change to the store in one
 * ordered chain of work. An operation changes the controller's own members at once (recorder,
 * subscriptions, published state), then queues the slow store work, which holds the recorder it
 * was asked about and the controller only weakly. Replies hop back to main, where they update the
 * state, the generation or the unavailable reasons. A null recorder_ means recording is off; it
 * decides whether an erase goes through the recorder or around it, and whether upkeep may run.
 */
#include "App/Recording/HistoryController.h"

#include <chrono>
#include <utility>

#include "App/Recording/ProcessActivityRecording.h"
#include "Core/DispatchSamplingTimer.h"
#include "Core/LogSubsystem.h"
#include "Core/MonotonicClock.h"
#include "Platform/SerialQueue.h"
#include "Store/StoreError.h"
#include "Store/WallClock.h"

namespace quillmere {

namespace {

// Passed to the timer beside HistoryJanitor::upkeepInterval: 0.15 × 3600 s = 540 s. It is not
// computed from the interval, so a change there needs a matching change here.
constexpr auto upkeepLeeway = std::chrono::seconds(540);  // 15 % of the hour

}  // namespace

// The methods capture weak_from_this(), which stays empty unless a shared_ptr owns the object.
// Without such an owner, replies would find no controller and be dropped.
std::shared_ptr<HistoryController> HistoryController::make(Dependencies dependencies) {
    return std::make_shared<HistoryController>(std::move(dependencies));
}

std::shared_ptr<HistoryController> HistoryController::live(
    std::shared_ptr<AppSettings> settings, std::shared_ptr<Scheduler> scheduler,
    std::shared_ptr<Executor> main, bool hasBattery, std::shared_ptr<SystemEvents> systemEvents) {
    Dependencies d;
    d.settings = std::move(settings);
    d.scheduler = std::move(scheduler);
    d.main = std::move(main);
    d.location = HistoryLocation();
    d.metrics = RecordedMetric::catalog(hasBattery);
    d.reader = HistoryReader::make(d.location);
    d.janitor = HistoryJanitor::make(d.location, std::make_shared<SystemWallClock>());
    d.systemEvents = std::move(systemEvents);
    return make(std::move(d));
}

// Members are built in the order the header declares them, not in the order of this list. keys_
// reads metrics_, upkeepTimerFactory_ reads timerFactory_ and chain_ reads main_, because the
// fields of d have been moved from by then; keep those declarations in that order.
HistoryController::HistoryController(Dependencies d)
    : settings_(std::move(d.settings)),
      scheduler_(std::move(d.scheduler)),
      main_(std::move(d.main)),
      location_(std::move(d.location)),
      metrics_(std::move(d.metrics)),
      keys_(RecordedMetric::joinedKeys(metrics_)),
      reader_(std::move(d.reader)),
      janitor_(std::move(d.janitor)),
      timerFactory_(std::move(d.timerFactory)),
      upkeepTimerFactory_(timerFactory_ ? timerFactory_
                                        : std::make_shared<DispatchSamplingTimerFactory>()),
      systemEvents_(std::move(d.systemEvents)),
      makeRecorder_(std::move(d.makeRecorder)),
      startProcessLoop_(std::move(d.startProcessLoop)),
      loopQueue_(std::move(d.loopQueue)),
      eraseQueue_(std::move(d.eraseQueue)),
      logger_(LogSubsystem::app, "history"),
      chain_(main_) {
    if (!makeRecorder_) {
        makeRecorder_ = [](std::vector<SeriesKey> keys, HistoryLocation location,
                           std::shared_ptr<const SamplingTimerFactory> timerFactory) {
            return HistoryRecorder::make(std::move(keys), std::move(location),
                                         std::make_shared<SystemWallClock>(),
                                         [] { return MonotonicClock::now(); },
                                         std::move(timerFactory));
        };
    }
    if (!startProcessLoop_) {
        startProcessLoop_ = [queue = loopQueue_](std::shared_ptr<Scheduler> scheduler,
                                                 std::shared_ptr<HistoryRecorder> recorder) {
            return recordProcessActivity(std::move(scheduler), std::move(recorder), queue);
        };
    }
    if (!loopQueue_) {
        loopQueue_ = RecordedMetric::recordingQueue();
    }
    if (!eraseQueue_) {
        eraseQueue_ = SerialQueue::make("com.kestrova.quillmere.history-erase");
    }
    // joinedReasons() indexes entryReasons_ by catalogue position, so the vector needs one slot
    // per entry before the first call.
    entryReasons_.resize(metrics_.size());
    unavailableReasons_.set(joinedReasons());
}

// Ends the loops and the timer but asks nothing of the recorder. A paused note or a final flush
// comes only from stop() or flushAtQuit().
HistoryController::~HistoryController() {
    cancelSubscriptions();
    cancelUpkeepTimer();
}

void HistoryController::enqueue(WorkChain::Work work) {
    chain_.enqueue(std::move(work));
}

void HistoryController::start() {
    if (recorder_) {
        return;
    }
    // Hourly upkeep is for the time without a recorder; stopping the timer here keeps it from
    // queuing more runs.
    cancelUpkeepTimer();
    auto recorder = makeRecorder_(keys_, location_, timerFactory_);
    // Set before anything below: startProcessRecording() does nothing without it,
    // observeSystemEvents() captures it, and setStateIfCurrent() compares replies with it.
    recorder_ = recorder;
    // Read once, so that the queued step and the process loop started below act on the same answer
    // even if the setting changes in between.
    const bool processes = settings_->historyProcesses();

    enqueue([weak = weak_from_this(), recorder, processes, main = main_](WorkChain::Done done) {
        // One serial queue: these run in this order.
        recorder->start();
        if (processes) {
            recorder->setRecordsProcesses(true);
        }
        // The chain moves on only after this state has arrived on main, so a later step finds the
        // recorder started and its state published.
        recorder->state(Reply<HistoryState>(main, [weak, recorder, done](HistoryState state) {
            if (auto self = weak.lock()) {
                self->setStateIfCurrent(recorder, std::move(state));
            }
            done();
        }));
    });

    // The recording loops report availability themselves, so probes still waiting from
    // readAvailability() are dropped.
    probes_.clear();
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        subscriptions_.push_back(
            metrics_[i].start(scheduler_, recorder, loopQueue_, availabilityOf(i)));
    }
    auto states = recorder->states();
    states.consume(main_, [weak = weak_from_this(), recorder](HistoryState state) {
        if (auto self = weak.lock()) {
            self->setStateIfCurrent(recorder, std::move(state));
        }
    });
    stateFollowing_.emplace(std::move(states));
    if (processes) {
        startProcessRecording();
    }
    observeSystemEvents();
    logger_.info("History recording on");
}

// The controller counts as stopped as soon as this returns, although the recorder may still be
// finishing in the chain. Late state replies from it are ignored because recorder_ is already
// null.
void HistoryController::stop(bool pausing) {
    if (!recorder_) {
        return;
    }
    cancelSubscriptions();
    auto recorder = std::move(recorder_);
    recorder_.reset();
    state_.set(HistoryState::stopped());
    enqueue([recorder, pausing](WorkChain::Done done) {
        // done waits for the recorder's answer, so a recorder created by a following start()
        // begins only after this one has stopped.
        recorder->stop(pausing, Reply<>(nullptr, [done] { done(); }));
    });
    logger_.info("History recording off");
}

void HistoryController::setEnabled(bool enabled) {
    // Compares the stored setting, not recorder_. With the setting already on and no recorder,
    // this call does nothing; start() is the way to begin recording then.
    if (settings_->historyEnabled() == enabled) {
        return;
    }
    settings_->setHistoryEnabled(enabled);
    if (enabled) {
        start();
    } else {
        stop(true);
        // Queued behind the stop, so the janitor works after the recorder has finished. If history
        // is turned on again first, the chain holds stop, upkeep, start; the upkeep step then
        // finds recorder_ set and ends at once.
        enqueueUpkeep();
    }
}

void HistoryController::enqueueUpkeep() {
    enqueue([weak = weak_from_this()](WorkChain::Done done) {
        if (auto self = weak.lock()) {
            self->runUpkeep(true, std::move(done));
        } else {
            // Each path through a step must call done, or the chain would never reach the next
            // one.
            done();
        }
    });
}

void HistoryController::setProcessAttribution(bool enabled) {
    if (settings_->historyProcesses() == enabled) {
        return;
    }
    settings_->setHistoryProcesses(enabled);
    if (enabled) {
        if (recorder_) {
            enqueue([recorder = recorder_](WorkChain::Done done) {
                recorder->setRecordsProcesses(true, Reply<>(nullptr, [done] { done(); }));
            });
            startProcessRecording();
        }
        logger_.info("Process attribution on");
        return;
    }

    // The loop ends before the erase is queued, so it delivers no new process readings behind it.
    processSubscription_.reset();
    // recorder_ is copied now, not when the step runs. If stop() is called later, its step comes
    // after this one, so the erase still reaches a recorder that has not been stopped.
    enqueue([weak = weak_from_this(), recorder = recorder_, reader = reader_,
             location = location_, logger = logger_, main = main_,
             eraseQueue = eraseQueue_](WorkChain::Done done) {
        auto finish = [weak, logger, done](StoreOutcome outcome) {
            if (outcome) {
                logger.error("Cannot erase process history: {}", outcome->logText());
            } else {
                logger.info("Process history erased");
            }
            // The generation grows even when the erase failed, since the reader was closed either
            // way and views need to load again.
            if (auto self = weak.lock()) {
                self->generation_.set(self->generation_.get() + 1);
            }
            done();
        };
        reader->close(Reply<>(nullptr, [recorder, location, main, eraseQueue, finish] {
            if (recorder) {
                // Switched off before erasing, so the recorder does not go on recording processes
                // after their history is gone.
                recorder->setRecordsProcesses(false);
                recorder->eraseProcessHistory(Reply<StoreOutcome>(main, finish));
                return;
            }
            // Without a recorder the erase is a direct, blocking call, so it runs off the main
            // thread. A StoreError becomes the outcome and reaches finish on main like a
            // recorder's reply.
            eraseQueue->post([location, main, finish] {
                StoreOutcome outcome;
                try {
                    HistoryRecorder::eraseProcessHistory(location);
                } catch (const StoreError& error) {
                    outcome = error;
                }
                main->post([finish, outcome] { finish(outcome); });
            });
        }));
    });
    logger_.info("Process attribution off");
}

// Closes the reader, deletes through the recorder or else the janitor, then concludes on main. The
// completion also runs when deletion failed; the failure is only logged.
void HistoryController::deleteHistory(std::function<void()> completion) {
    enqueue([weak = weak_from_this(), recorder = recorder_, reader = reader_, janitor = janitor_,
             logger = logger_, main = main_,
             completion = std::move(completion)](WorkChain::Done done) {
        // Runs on main once the store has answered.
        auto finish = [weak, recorder, logger, main, completion, done](StoreOutcome outcome) {
            auto self = weak.lock();
            if (outcome) {
                logger.error("Cannot delete history: {}", outcome->logText());
            } else {
                // Only for a deletion without a recorder: with one, recording goes on and start()
                // has already cancelled the timer.
                if (!recorder && self) {
                    self->cancelUpkeepTimer();  // no files remain
                }
                logger.info("History deleted");
            }
            // The order matters: the generation grows first so the completion sees the new value,
            // and done comes last so the next step starts after the completion.
            auto conclude = [weak, completion, done] {
                if (auto self = weak.lock()) {
                    self->generation_.set(self->generation_.get() + 1);
                }
                if (completion) {
                    completion();
                }
                done();
            };
            if (!recorder) {
                conclude();
                return;
            }
            // A running recorder's state is fetched again after the deletion, so the published
            // state is fresh before the completion runs.
            recorder->state(Reply<HistoryState>(main, [weak, recorder, conclude](HistoryState state) {
                if (auto self = weak.lock()) {
                    self->setStateIfCurrent(recorder, std::move(state));
                }
                conclude();
            }));
        };
        reader->close(Reply<>(nullptr, [recorder, janitor, main, finish] {
            if (recorder) {
                recorder->deleteAll(Reply<StoreOutcome>(main, finish));
            } else {
                janitor->deleteHistory(Reply<StoreOutcome>(main, finish));
            }
        }));
    });
}

// Bypasses the chain and calls the recorder directly, because queued work would not run any more.
// The loops end first so that no reading arrives during the last write. The published state is
// left as it was, and a second call finds no recorder and returns.
void HistoryController::flushAtQuit() {
    cancelUpkeepTimer();
    if (!recorder_) {
        return;
    }
    cancelSubscriptions();
    recorder_->flushAtQuit(quitFlushMilliseconds);
    recorder_.reset();
}

// With startTimer true it creates the hourly timer and prunes right away; the timer's ticks come
// back with false. It is a chain step, so recorder_ and the files are looked at when its turn
// comes, not when it was asked for.
void HistoryController::runUpkeep(bool startTimer, WorkChain::Done done) {
    if (recorder_) {
        done();
        return;
    }
    if (startTimer) {
        if (upkeepTimer_ || !location_.hasHistory()) {
            done();
            return;
        }
        upkeepTimer_ = upkeepTimerFactory_->makeTimer(
            "history.upkeep", [weak = weak_from_this(), main = main_] {
                // Only tests for expiry, without locking: a shared_ptr taken here could be the
                // last one and destroy the controller away from main.
                if (weak.expired()) {
                    return;
                }
                main->post([weak] {
                    if (auto self = weak.lock()) {
                        self->enqueue([weak](WorkChain::Done done) {
                            if (auto self = weak.lock()) {
                                self->runUpkeep(false, std::move(done));
                            } else {
                                done();
                            }
                        });
                    }
                });
            });
        // Scheduled before the prune below; if that finds no files left, its reply cancels the
        // timer again.
        upkeepTimer_->schedule(HistoryJanitor::upkeepInterval, upkeepLeeway);
    } else if (!upkeepTimer_) {
        done();
        return;
    }
    janitor_->upkeep(Reply<bool>(main_, [weak = weak_from_this(), main = main_,
                                         done](bool filesRemain) {
        auto self = weak.lock();
        if (filesRemain || !self) {
            done();
            return;
        }
        // Pruning removed the last files, so there is nothing left for hourly runs. The reader is
        // closed and the generation grows, as after a deletion, so views drop what they show.
        self->cancelUpkeepTimer();
        self->reader_->close(Reply<>(main, [weak, done] {
            if (auto self = weak.lock()) {
                self->generation_.set(self->generation_.get() + 1);
            }
            done();
        }));
    }));
}

void HistoryController::cancelSubscriptions() {
    subscriptions_.clear();  // each handle cancels its loop
    stateFollowing_.reset();
    processSubscription_.reset();
    observation_.reset();
}

// Called from start() and from setProcessAttribution(); the check keeps a second process loop from
// starting beside a running one.
void HistoryController::startProcessRecording() {
    if (processSubscription_ || !recorder_) {
        return;
    }
    processSubscription_.emplace(startProcessLoop_(scheduler_, recorder_));
}

// Needs recorder_ to be set, as the handlers call their captured copy without a check. That copy
// keeps the recorder alive until cancelSubscriptions() drops the observation.
void HistoryController::observeSystemEvents() {
    if (!systemEvents_) {
        return;
    }
    // The handlers touch no controller state: they hand work to the
    // recorder, which keeps its own order.
    SystemEvents::Handlers handlers;
    handlers.willSleep = [recorder = recorder_](std::function<void()> ready) {
        // The event goes in before the flush so that it is handed over ahead of it; ready is
        // called only once the flush has answered.
        recorder->recordEvent(EventKind::sleep, 0);
        recorder->flush(Reply<>(nullptr, [ready = std::move(ready)] { ready(); }));
    };
    handlers.didWake = [recorder = recorder_] {
        recorder->resyncClock();
        recorder->recordEvent(EventKind::wake, 0);
    };
    handlers.lowPowerChanged = [recorder = recorder_](bool lowPower) {
        recorder->recordEvent(lowPower ? EventKind::lowPowerOn : EventKind::lowPowerOff, 0);
    };
    observation_ = systemEvents_->observe(std::move(handlers));
}

// Example: recorder A is stopped and B started, then a late reply from A arrives. A is not B, so
// the state stays B's. With no B, recorder_ is null and the state stays stopped.
void HistoryController::setStateIfCurrent(const std::shared_ptr<HistoryRecorder>& recorder,
                                          HistoryState state) {
    if (recorder_ && recorder_ == recorder) {
        state_.set(std::move(state));
    }
}

// The index ties a report to its slot in entryReasons_, so metrics_ must keep its order and size
// for the controller's life.
RecordedMetric::Availability HistoryController::availabilityOf(std::size_t entry) {
    // From the loop queue to main, in the order the loop told.
    return [weak = weak_from_this(), main = main_, entry](std::optional<std::string> reason) {
        main->post([weak, entry, reason = std::move(reason)] {
            if (auto self = weak.lock()) {
                self->setEntryReason(entry, reason);
            }
        });
    };
}

void HistoryController::readAvailability() {
    if (recorder_) {
        return;
    }
    // A repeated call drops the earlier probes and starts one new reading for each entry that has
    // a probe.
    probes_.clear();
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        if (metrics_[i].probe) {
            probes_.push_back(metrics_[i].probe(scheduler_, loopQueue_, availabilityOf(i)));
        }
    }
}

void HistoryController::setEntryReason(std::size_t entry, std::optional<std::string> reason) {
    // An unchanged reason returns early, so repeated readings with the same result do not publish
    // the map again. at() also checks the index that the next lines rely on.
    if (entryReasons_.at(entry) == reason) {
        return;
    }
    entryReasons_[entry] = std::move(reason);
    unavailableReasons_.set(joinedReasons());
}

HistoryController::UnavailableReasons HistoryController::joinedReasons() const {
    UnavailableReasons reasons;
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        // A series the system never fills keeps its own reason, also while
        // its sampler reads the others.
        reasons.insert(metrics_[i].unavailableReasons.begin(),
                       metrics_[i].unavailableReasons.end());
        if (entryReasons_[i]) {
            for (const SeriesKey& key : metrics_[i].keys) {
                reasons.emplace(key, *entryReasons_[i]);
            }
        }
    }
    return reasons;
}

// May be called with no timer. The reset matters as much as the cancel, since runUpkeep() and
// hasUpkeepTimer() take a null pointer to mean that no hourly upkeep is set up.
void HistoryController::cancelUpkeepTimer() {
    if (upkeepTimer_) {
        upkeepTimer_->cancel();
        upkeepTimer_.reset();
    }
}

}  // namespace quillmere
