/*
 * Runs two chains of delayed calls on the main executor: one asks whether widgets are placed, the
 * other writes the snapshot file while they are. A yes starts the write loop, and a no stops it
 * and removes the file. Each tick of the loop requests a snapshot, extends the trends, and then
 * decides whether to write and whether to reload the widgets. Both chains carry a number that
 * callbacks compare with the current one, so a callback from an ended chain does not continue it.
 * Callbacks hold the writer weakly, so it has to be owned by a shared pointer before start.
 */
#include "App/Publishing/WidgetSnapshotWriter.h"

#include <utility>

#include "Core/LogSubsystem.h"

namespace quillmere {

using namespace std::chrono_literals;

// The values are positional and must follow the order in which the fields are declared. The chrono
// ones go to postAfter and the snapshot request; the plain doubles are compared with differences
// between clock_ readings.
WidgetSnapshotWriter::Timing WidgetSnapshotWriter::Timing::standard() {
    return {60s, 3s, 600.0, 3600s, 120s, 60.0};
}

std::shared_ptr<WidgetSnapshotWriter> WidgetSnapshotWriter::make(Dependencies dependencies) {
    return std::make_shared<WidgetSnapshotWriter>(std::move(dependencies));
}

// The controller is locked and the clock read when the seed runs, not when it is made. If the
// controller is gone by then, load receives null and answers with an empty seed.
WidgetSnapshotWriter::Seed WidgetSnapshotWriter::historySeed(
    std::weak_ptr<HistoryController> history, std::shared_ptr<const AppSettings> settings,
    std::function<double()> clock, std::shared_ptr<Executor> main) {
    return [history = std::move(history), settings = std::move(settings), clock = std::move(clock),
            main = std::move(main)](std::function<void(TrendSamples)> done) {
        TrendSamples::load(history.lock(), settings, clock(), main, std::move(done));
    };
}

WidgetSnapshotWriter::WidgetSnapshotWriter(Dependencies dependencies)
    : snapshots_(std::move(dependencies.snapshots)),
      store_(std::move(dependencies.store)),
      presence_(std::move(dependencies.presence)),
      timing_(dependencies.timing),
      clock_(std::move(dependencies.clock)),
      seed_(std::move(dependencies.seed)),
      palette_(std::move(dependencies.palette)),
      main_(std::move(dependencies.main)),
      systemEvents_(std::move(dependencies.systemEvents)),
      observeActivation_(std::move(dependencies.observeActivation)),
      logger_(LogSubsystem::app, "widgets") {}

WidgetSnapshotWriter::~WidgetSnapshotWriter() {
    loopSleep_.cancel();
    presenceSleep_.cancel();
}

void WidgetSnapshotWriter::start() {
    if (!store_) {
        logger_.info("No App Group container; widgets get no snapshots (unsigned build?)");
        return;
    }
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    const auto main = main_;
    if (systemEvents_) {
        SystemEvents::Handlers handlers;
        // The handler captures the executor by value and touches the writer only inside the posted
        // task, so the check runs on the main executor wherever the event arrives.
        handlers.didWake = [weak, main] {
            main->post([weak] {
                if (auto self = weak.lock()) {
                    self->checkPresence();
                }
            });
        };
        wakeObserver_ = systemEvents_->observe(std::move(handlers));
    }
    if (observeActivation_) {
        activeObserver_ = observeActivation_([weak, main] {
            main->post([weak] {
                if (auto self = weak.lock()) {
                    self->checkPresenceOnActivation();
                }
            });
        });
    }
    placementObserver_ = presence_->observeChanges([weak, main] {
        main->post([weak] {
            if (auto self = weak.lock()) {
                self->checkPresenceOnPlacementChange();
            }
        });
    });
    // A new number retires an earlier presence chain if start is called again: with 4 replaced by
    // 5, a pending answer for 4 no longer schedules a next round.
    presenceSleep_.cancel();
    presenceTask_ = nextPresence_++;
    presenceStep(*presenceTask_);
}

void WidgetSnapshotWriter::stop() {
    presenceSleep_.cancel();
    // Without a current number, a check that answers later does not schedule another round.
    presenceTask_.reset();
    wakeObserver_.reset();
    activeObserver_.reset();
    placementObserver_.reset();
    placementsChangedSinceCheck_ = false;
    stopLoop();
}

// The pause begins when the answer arrives, so one chain does not overlap its own checks. A yes or
// no waits presenceCheck, an unknown answer waits presenceRetry.
void WidgetSnapshotWriter::presenceStep(std::uint64_t generation) {
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    checkPresence([weak, generation](bool known) {
        auto self = weak.lock();
        if (!self || self->presenceTask_ != generation) {
            return;
        }
        const auto pause = known ? self->timing_.presenceCheck : self->timing_.presenceRetry;
        self->presenceSleep_ = self->main_->postAfter(pause, [weak, generation] {
            if (auto self = weak.lock(); self && self->presenceTask_ == generation) {
                self->presenceStep(generation);
            }
        });
    });
}

void WidgetSnapshotWriter::checkPresence(std::function<void(bool known)> done) {
    isCheckingPresence_ = true;
    lastPresenceCheck_ = clock_();
    // A count is needed because checks can overlap, for instance when a wake event comes while a
    // scheduled check is waiting.
    ++checksInFlight_;
    // Cleared before asking: this question already covers earlier changes, so the flag records
    // just those reported while it is open.
    placementsChangedSinceCheck_ = false;
    // The writer holds the presence source, so the question holds the writer
    // only weakly: an answer that never comes must not keep both alive.
    presence_->hasWidgets(
        [weak = weak_from_this(), done = std::move(done)](std::optional<bool> answer) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->isCheckingPresence_ = false;
            --self->checksInFlight_;
            // An unknown answer leaves the loop and the file as they are.
            if (!answer) {
                self->logger_.info("Widget presence unknown; checking again soon");
            } else if (*answer) {
                if (!self->loop_) {
                    self->logger_.info("Quillmere widgets present: writing snapshots");
                    self->startLoop();
                }
            } else {
                if (self->loop_) {
                    self->logger_.info("No Quillmere widgets: stopped writing snapshots");
                    self->stopLoop();
                }
                // Done on every no, even when no loop was running, so a file left from before is
                // removed too.
                if (self->store_) {
                    self->store_->remove();
                }
                // Forgetting the reloaded display makes the first write after widgets return ask
                // for a reload as requested.
                self->reloadedDisplay_.reset();
            }
            if (done) {
                done(answer.has_value());
            }
            // The answer may predate a change of the placements that came
            // meanwhile; the last check to answer asks once more.
            if (self->placementsChangedSinceCheck_ && self->checksInFlight_ == 0 &&
                self->placementObserver_) {
                self->checkPresence();
            }
        });
}

void WidgetSnapshotWriter::checkPresenceOnPlacementChange() {
    if (!placementObserver_) {
        return;  // stopped
    }
    // Changes during an open check are folded into one flag, so a burst of them leads to one
    // follow-up question.
    if (checksInFlight_ > 0) {
        placementsChangedSinceCheck_ = true;
        return;
    }
    checkPresence();
}

void WidgetSnapshotWriter::checkPresenceOnActivation() {
    const double now = clock_();
    // A running loop means widgets were already found, so activation has nothing to discover.
    if (loop_ || isCheckingPresence_) {
        return;
    }
    // A last check in the future (the clock went back) holds nothing back.
    const double age = now - lastPresenceCheck_;
    // With a spacing of 60, a check at 1000 holds back an activation at 1030 but not one at 1060.
    if (age >= 0 && age < timing_.activationCheckSpacing) {
        return;
    }
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    main_->post([weak] {
        if (auto self = weak.lock()) {
            self->checkPresence();
        }
    });
}

// The first tick waits for the seed, so the first file can already carry history. The loop number
// is checked again afterwards because the loop may have been stopped or replaced while the seed
// was loading.
void WidgetSnapshotWriter::startLoop() {
    loopSleep_.cancel();
    const auto loop = nextLoop_++;
    loop_ = loop;
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    seedTrendIfNeeded([weak, loop] {
        if (auto self = weak.lock(); self && self->isCurrentLoop(loop)) {
            self->tick(loop);
        }
    });
}

void WidgetSnapshotWriter::stopLoop() {
    loopSleep_.cancel();
    loopCancellation_.cancel();
    loop_.reset();
    // An empty trend lets the next loop seed itself afresh, so its lists do not join values from
    // before and after the gap.
    trend_ = TrendSamples{};
    lastDisplay_.reset();
    // With minus infinity, the next loop's time since the last write is infinite, so its first
    // write is due even if nothing changed.
    lastWrite_ = minusInfinity;
}

// Calls done whether or not a seed arrives, and within this call when there is nothing to load.
void WidgetSnapshotWriter::seedTrendIfNeeded(std::function<void()> done) {
    if (!trend_.isEmpty() || !seed_) {
        done();
        return;
    }
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    seed_([weak, done = std::move(done)](TrendSamples seeded) {
        if (auto self = weak.lock()) {
            // Ticks that ran meanwhile win over the seed.
            if (self->trend_.isEmpty()) {
                self->trend_ = std::move(seeded);
            }
        }
        done();
    });
}

// The next tick is scheduled after the write step has finished, so ticks of one loop do not
// overlap. An interval of 60 s with a 2 s wait for the snapshot puts ticks about 62 s apart.
void WidgetSnapshotWriter::tick(std::uint64_t loop) {
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    writeOnce(loop, [weak, loop] {
        auto self = weak.lock();
        if (!self || !self->isCurrentLoop(loop)) {
            return;
        }
        self->loopSleep_ = self->main_->postAfter(self->timing_.interval, [weak, loop] {
            if (auto self = weak.lock(); self && self->isCurrentLoop(loop)) {
                self->tick(loop);
            }
        });
    });
}

void WidgetSnapshotWriter::writeOnce(std::uint64_t loop, std::function<void()> done) {
    if (!store_) {
        done();
        return;
    }
    // The widget sections at the tick interval; readings up to a tick and
    // 10 s old count, and the holds outlast the pause by 15 s.
    const auto request = LiveSnapshotService::widgetRequest(timing_.interval, timing_.timeout);
    const std::weak_ptr<WidgetSnapshotWriter> weak = weak_from_this();
    // A cancelled object stays cancelled, so each request needs a new one; reusing the one
    // stopLoop cancelled would end the next wait at once.
    loopCancellation_ = WaitCancellation();
    snapshots_->snapshot(
        request,
        [weak, loop, done = std::move(done)](MetricsSnapshot snapshot) {
            auto self = weak.lock();
            // A loop stopped meanwhile drops what it waited for.
            if (!self || !self->isCurrentLoop(loop)) {
                return;
            }
            self->finishWrite(snapshot);
            done();
        },
        loopCancellation_);
}

void WidgetSnapshotWriter::finishWrite(const MetricsSnapshot& snapshot) {
    const double now = clock_();
    // The trend grows on every tick, including those that leave the file alone, so the sparklines
    // have no holes when it is next written.
    trend_.append(snapshot);
    const WidgetDisplay display(snapshot);
    const auto palette = palette_ ? palette_() : std::nullopt;
    const auto change = reloadChange(display, palette);
    const bool reload = reloadBudget_.allows(change, now);
    // A write in the future (the clock went back) counts as due: otherwise
    // an unchanged file would wait for the clock to catch up and the
    // widgets would turn stale meanwhile.
    const double sinceWrite = now - lastWrite_;
    const bool rewriteDue = sinceWrite < 0 || sinceWrite >= timing_.rewriteAfter;
    // With rewriteAfter 600 and a write at 1000, an unchanged display is skipped at 1540 and
    // written at 1600. An allowed reload forces a write, so the widgets have a current file to
    // read.
    if (!reload && lastDisplay_ == display && lastPalette_ == palette && !rewriteDue) {
        return;
    }
    auto trends = trend_.widgetTrends();
    WidgetSnapshotFile file(snapshot.redacted(), now,
                            trends.isEmpty() ? std::nullopt : std::optional(std::move(trends)),
                            palette);
    try {
        store_->write(file);
    } catch (const std::exception& error) {
        logger_.error("Widget snapshot not written: {}", Private{std::string(error.what())});
        // Leaving before the last-written fields are updated makes the next tick see the same
        // difference and try again. No reload is recorded against the budget either.
        return;
    }
    lastDisplay_ = display;
    lastPalette_ = palette;
    lastWrite_ = now;
    if (reload) {
        // The reload follows the successful write because it makes the widgets read the file
        // again.
        presence_->reloadAllTimelines();
        logger_.debug("Reloaded widget timelines");
        reloadBudget_.recordReload(now);
        reloadedDisplay_ = display;
        reloadedPalette_ = palette;
    }
}

// Compares with what was shown at the last reload, not the last write. Small changes that are
// written without a reload therefore add up until their sum is significant.
WidgetReloadBudget::Change WidgetSnapshotWriter::reloadChange(
    const WidgetDisplay& display, const std::optional<std::string>& palette) const {
    if (!reloadedDisplay_) {
        return WidgetReloadBudget::Change::requested;
    }
    if (palette != reloadedPalette_) {
        return WidgetReloadBudget::Change::requested;
    }
    if (display.isSignificantChange(*reloadedDisplay_)) {
        return WidgetReloadBudget::Change::significant;
    }
    return WidgetReloadBudget::Change::minor;
}

}  // namespace quillmere
