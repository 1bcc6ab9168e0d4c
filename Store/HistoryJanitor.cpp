/*
 * Runs upkeep and deletion of the history files as jobs on one executor, so the calling thread
 * only posts them. The reply is called from inside the job. Upkeep turns a StoreError into a log
 * line and a plain bool, while deletion hands the error to the caller.
 */
#include "Store/HistoryJanitor.h"

#include "Core/LogSubsystem.h"
#include "Platform/SerialQueue.h"

namespace quillmere {

std::shared_ptr<HistoryJanitor> HistoryJanitor::make(HistoryLocation location,
                                                     std::shared_ptr<const WallClock> clock,
                                                     std::shared_ptr<Executor> executor) {
    return std::make_shared<HistoryJanitor>(std::move(location), std::move(clock),
                                            std::move(executor));
}

HistoryJanitor::HistoryJanitor(HistoryLocation location, std::shared_ptr<const WallClock> clock,
                               std::shared_ptr<Executor> executor)
    : location_(std::move(location)),
      executor_(executor ? std::move(executor)
                         : SerialQueue::make(queueLabel, QueuePriority::background)),
      clock_(std::move(clock)),
      logger_(LogSubsystem::store, "janitor"),
      signpost_(LogSubsystem::store, "janitor") {}

void HistoryJanitor::upkeep(Reply<bool> done) {
    // The job holds a shared pointer to keep the janitor alive until it has run, so the object
    // must already be owned by a shared_ptr, as make arranges.
    executor_->post([self = shared_from_this(), done = std::move(done)] {
        done(self->signpost_.interval("history.upkeep", [&] { return self->runUpkeep(); }));
    });
}

bool HistoryJanitor::runUpkeep() {
    try {
        return location_.upkeep(clock_->now());
    } catch (const StoreError& error) {
        if (error.isNewerSchema()) {
            logger_.info("History file is from a newer Quillmere (schema {}); not pruning it",
                         error.found());
            // A newer schema is no failure: the answer becomes whether corrupt copies exist.
            return !location_.corruptCopies().empty();
        }
        logger_.error("Upkeep failed: {}", error.logText());
        // After other store errors the answer is whether there is history.
        return location_.hasHistory();
    }
}

void HistoryJanitor::deleteHistory(Reply<StoreOutcome> done) {
    executor_->post([self = shared_from_this(), done = std::move(done)] {
        try {
            self->location_.deleteFiles();
            // An empty outcome means success.
            done(std::nullopt);
        } catch (const StoreError& error) {
            done(error);
        }
    });
}

}  // namespace quillmere
