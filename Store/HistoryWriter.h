#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Store/BucketAccumulator.h"
#include "Store/Connection.h"
#include "Store/ProcessMinuteAccumulator.h"
#include "Store/SeriesKey.h"

namespace quillmere {

// The write statements of the history database and the row ids they need:
// sessions, ten-second rollups, process minutes, pruning and the erase of the
// process history. Apart from eraseProcesses nothing here begins or ends a
// transaction: callers wrap the calls in `transaction`, so a failure rolls
// back everything written with them.
//
// Used only on its owner's serial queue (the recorder's or the janitor's).
class HistoryWriter {
public:
    // Owns the connection: dropping the writer closes the database.
    HistoryWriter(std::unique_ptr<Connection> db, std::vector<SeriesKey> keys);

    Connection& db() { return *db_; }
    std::optional<std::int64_t> sessionID() const { return sessionID_; }

    // The connection's transaction. When it rolls back, ids cached during it
    // may name rows that no longer exist and that SQLite may hand out again,
    // so every cached series and process name id is forgotten and the session
    // id goes back to the one open before the transaction (the rollback left
    // that row as it was).
    template <class Body>
    void transaction(Body&& body) {
        const auto session = sessionID_;
        try {
            db_->transaction(std::forward<Body>(body));
        } catch (...) {
            forgetCachedIDs();
            sessionID_ = session;
            throw;
        }
    }

    // Ends every session still open (left so by a crash or a quit without a
    // final flush) where its last bucket ends, or at its own start.
    void closeOpenSessions();
    // Closes every session still open, then opens a new one.
    void beginSession(const std::string& boot, double at);
    // Ends the session this writer opened; nothing without one.
    void endSession(double at);
    void writeBuckets(const std::vector<ClosedBucket>& buckets);
    void writeProcessMinutes(const std::vector<ProcessMinute>& minutes);
    // Deletes rows older than `cutoff` and returns how many went (not
    // counting unreferenced series and names, which go too). An open event
    // is judged by its start, except the rows in `heldEvents`: events the
    // caller still holds open and will update by row id are kept, so the
    // update can never land on another event that reused the id.
    std::int64_t prune(double cutoff, const std::vector<std::int64_t>& heldEvents = {});
    std::int64_t seriesID(std::size_t keyIndex);
    std::int64_t processNameID(const std::string& name);
    // Deletes all process history in its own transaction with secure delete
    // on, then tries to empty the write-ahead log; true when it could.
    bool eraseProcesses();

    void forgetCachedIDs();

private:
    std::unique_ptr<Connection> db_;
    std::vector<SeriesKey> keys_;
    std::vector<std::optional<std::int64_t>> seriesIDs_;
    std::optional<std::int64_t> sessionID_;
    std::unordered_map<std::string, std::int64_t> processNameIDs_;
};

}  // namespace quillmere
