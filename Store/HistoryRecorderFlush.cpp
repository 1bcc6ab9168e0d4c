// Opening the database, the flush transaction, pruning and recovery.
#include <algorithm>
#include <cmath>

#include "Store/ClampedInt64.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistorySchema.h"

namespace quillmere {
namespace {

const std::string insertEvent =
    "INSERT INTO event (ts, end_ts, kind, severity, series_id, payload) VALUES (?, ?, ?, ?, ?, ?)";

// The end of an event written while open. The row must still be that event
// (same start and kind, still open): an id whose row was deleted may have been
// handed to another event, and an update must never land on it. When the row
// is gone the event is inserted anew.
const std::string closeWrittenEvent =
    "UPDATE event SET end_ts = ?, payload = COALESCE(?, payload)\n"
    "WHERE id = ? AND ts = ? AND kind = ? AND end_ts IS NULL";

const std::string hasSessions = "SELECT EXISTS (SELECT 1 FROM session)";

const std::string heldRowMatches =
    "SELECT EXISTS (SELECT 1 FROM event WHERE id = ? AND ts = ? AND kind = ?)";

std::optional<std::string> payloadText(const std::optional<EventPayload>& payload) {
    if (!payload) {
        return std::nullopt;
    }
    return payload->json();
}

}  // namespace

void HistoryRecorder::forgetRows() {
    for (auto& event : events_) {
        if (event.row) {
            event.row.reset();
            event.dirty = true;
        }
    }
}

void HistoryRecorder::forgetRowsNotIn(Connection& db) {
    for (auto& event : events_) {
        if (!event.row) {
            continue;
        }
        Statement::Use check(db.statement(heldRowMatches));
        check->bind(*event.row, 1);
        check->bind(clampedInt64(event.start, Rounding::down), 2);
        check->bind(rawValue(event.kind), 3);
        if (!check->step() || check->columnInt64(0) != 1) {
            event.row.reset();
            event.dirty = true;
        }
    }
}

void HistoryRecorder::keepOnlyOpenDurationEvents() {
    std::erase_if(events_, [](const PendingEvent& event) {
        return !(hasDuration(event.kind) && !event.end);
    });
}

void HistoryRecorder::openDatabase(bool announce) {
    try {
        auto db = location_.openDatabase(HistoryMigrations(), true, clock_->now());
        const auto identity = location_.fileIdentity();
        if (identity != rowsFile_) {
            // The buffered events' row ids belong to another file.
            forgetRows();
        }
        rowsFile_ = identity;
        // The same identity does not prove the same content: a file emptied
        // in place, or a new file on a reused inode, keeps it.
        forgetRowsNotIn(*db);
        auto writer = std::make_unique<HistoryWriter>(std::move(db), keys_);
        const bool hadSessions = announce && writer->db().scalarInt(hasSessions) == 1;
        writer_ = std::move(writer);
        // A fresh session starts now; a clock step noticed while the old
        // database was open has nothing left to end.
        sessionRollover_.reset();
        writer_->transaction([&] { writer_->beginSession(boot_, anchorWall_); });
        setState(HistoryState::recording());
        if (hadSessions) {
            recordEventIsolated(EventKind::recordingResumed, 0, anchorWall_);
        }
    } catch (const StoreError& error) {
        writer_.reset();
        if (error.isNewerSchema()) {
            logger_.error("History file is from a newer Quillmere (schema {}); not writing",
                          error.found());
            setState(HistoryState::readOnly(error.found(), error.supported()));
        } else {
            logger_.error("Cannot open history: {}", error.logText());
            setState(HistoryState::failed("History cannot be saved (" + error.summary() + ")."));
        }
    }
}

void HistoryRecorder::commit(bool final) {
    const double now = checkClock();
    if (!final) {
        accumulator_.closeExpired(now);
        processes_.closeExpired(now);
    }
    // One open at most per flush: a reopen that failed is retried at the
    // next flush, not at once.
    bool opened = false;
    if (writer_ && location_.fileIdentity() != rowsFile_) {
        // Another program deleted or replaced the file under the open
        // connection: writing on would go to a file nobody reads.
        logger_.error("History file was replaced; reopening it");
        // The new file may get the freed inode back, so its identity cannot
        // be trusted to tell: the rows belong to the old file.
        forgetRows();
        rowsFile_.reset();
        writer_.reset();
        openDatabase(false);
        opened = true;
    }
    if (!writer_) {
        if (state_.isFailed() && !opened) {
            openDatabase(false);
        }
        if (!writer_) {
            if (state_.isReadOnly()) {
                accumulator_.closed.clear();
                processes_.closed.clear();
                keepOnlyOpenDurationEvents();
            }
            return;
        }
    }

    std::vector<std::size_t> dirty;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].dirty) {
            dirty.push_back(i);
        }
    }
    const bool due = now - lastPrune_ >= pruneInterval;
    if (accumulator_.closed.empty() && processes_.closed.empty() && dirty.empty() && !due &&
        !final && !sessionRollover_) {
        return;
    }

    std::vector<std::pair<std::size_t, std::int64_t>> inserted;
    std::int64_t deleted = 0;
    try {
        signpost_.interval("history.flush",
                           [&] { writeTransaction(dirty, due, final, now, inserted, deleted); });
    } catch (const StoreError& error) {
        if (error.isCorrupt()) {
            logger_.error("History database became corrupt; it will be replaced at the next flush");
            for (auto& event : events_) {
                event.dirty = true;
            }
            writer_.reset();
            setState(HistoryState::failed("The history file is damaged and will be replaced."));
        } else {
            logger_.error("History flush failed: {}", error.logText());
            if (static_cast<std::int64_t>(accumulator_.closed.size()) > closedLimit_) {
                dropOverflowBuckets();
            }
            // Everything stays buffered for the next flush, but nothing is
            // being saved (a full disk, a folder made read-only): the history
            // page must say so rather than show recording.
            setState(HistoryState::failed("History cannot be saved (" + error.summary() + ")."));
        }
        return;
    }
    if (state_.isFailed()) {
        setState(HistoryState::recording());
    }

    sessionRollover_.reset();
    accumulator_.closed.clear();
    processes_.closed.clear();
    for (const auto& [index, row] : inserted) {
        events_[index].row = row;
    }
    for (const auto index : dirty) {
        events_[index].dirty = false;
    }
    keepOnlyOpenDurationEvents();
    if (due) {
        lastPrune_ = now;
        cleanUp(deleted, writer_->db(), now);
    }
}

void HistoryRecorder::writeTransaction(const std::vector<std::size_t>& dirty, bool due, bool final,
                                       double now,
                                       std::vector<std::pair<std::size_t, std::int64_t>>& inserted,
                                       std::int64_t& deleted) {
    writer_->transaction([&] {
        if (sessionRollover_) {
            writer_->endSession(sessionRollover_->end);
            writer_->beginSession(boot_, sessionRollover_->start);
        }
        writer_->writeBuckets(accumulator_.closed);
        writer_->writeProcessMinutes(processes_.closed);
        for (const auto index : dirty) {
            writeEvent(index, inserted);
        }
        if (due) {
            // Events still open whose rows this recorder will update later.
            std::vector<std::int64_t> held;
            for (std::size_t i = 0; i < events_.size(); ++i) {
                // An instant never gets an end, so it is never held: one
                // already older than a day goes in this very prune.
                if (events_[i].end || !hasDuration(events_[i].kind)) {
                    continue;
                }
                if (events_[i].row) {
                    held.push_back(*events_[i].row);
                }
                for (const auto& [index, row] : inserted) {
                    if (index == i) {
                        held.push_back(row);
                    }
                }
            }
            deleted = writer_->prune(now - HistoryLocation::retention, held);
        }
        if (final) {
            writer_->endSession(now);
        }
    });
}

void HistoryRecorder::writeEvent(std::size_t index,
                                 std::vector<std::pair<std::size_t, std::int64_t>>& inserted) {
    const PendingEvent& event = events_[index];
    Connection& db = writer_->db();
    if (event.row) {
        if (!event.end) {
            return;  // written and still open: nothing new
        }
        Statement& update = db.statement(closeWrittenEvent);
        update.bind(clampedInt64(*event.end, Rounding::up), 1);
        update.bind(payloadText(event.payload), 2);
        update.bind(*event.row, 3);
        update.bind(clampedInt64(event.start, Rounding::down), 4);
        update.bind(rawValue(event.kind), 5);
        update.run();
        if (db.changes() > 0) {
            return;
        }
    }
    // Resolve the series first: it may run a statement of its own.
    std::optional<std::int64_t> series;
    if (event.series) {
        series = writer_->seriesID(static_cast<std::size_t>(*event.series));
    }
    Statement& insert = db.statement(insertEvent);
    insert.bind(clampedInt64(event.start, Rounding::down), 1);
    if (event.end) {
        insert.bind(clampedInt64(*event.end, Rounding::up), 2);
    } else {
        insert.bindNull(2);
    }
    insert.bind(rawValue(event.kind), 3);
    insert.bind(event.severity, 4);
    if (series) {
        insert.bind(*series, 5);
    } else {
        insert.bindNull(5);
    }
    insert.bind(payloadText(event.payload), 6);
    insert.run();
    inserted.emplace_back(index, db.lastInsertRowID());
}

void HistoryRecorder::cleanUp(std::int64_t deleted, Connection& db, double now) {
    try {
        location_.removeCorruptCopies(now - HistoryLocation::retention);
        // Before the checkpoint, so that a truncated log holds no statistics.
        db.execute(HistorySchema::refreshStatistics);
        const auto threshold =
            static_cast<std::int64_t>(std::max<std::size_t>(keys_.size(), 1)) * 720;
        if (deleted >= threshold) {
            db.execute("PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE);");
        }
    } catch (const StoreError& error) {
        logger_.error("Cleanup failed: {}", error.logText());
    }
}

}  // namespace quillmere
