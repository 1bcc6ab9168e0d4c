#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Store/Connection.h"
#include "Store/FileIdentity.h"
#include "Store/HistoryEvent.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryPoint.h"
#include "Store/ProcessWindowSummary.h"
#include "Store/SeriesKey.h"

namespace quillmere {

using PointsBySeries = std::unordered_map<SeriesKey, std::vector<HistoryPoint>>;

// The reader's queries on its own read-only connection, run synchronously by
// whoever owns this object (HistoryReader on its queue). Before every query
// the database file's identity is compared with the one the connection was
// opened on: a file that was deleted, replaced or moved aside is never
// answered from, the connection is reopened on the new file instead.
// A missing database is no error: every query answers empty, and so does a
// file without the history tables (empty, or another program's database).
// A query of several statements reads them all in one read transaction, so
// its answer comes from one state of the file, never from two flushes.
class HistoryQueries {
public:
    explicit HistoryQueries(HistoryLocation location) : location_(std::move(location)) {}

    // Drops the connection; the next query opens a new one.
    void close();

    // Rollups of the requested series starting in [from, to), grouped into
    // buckets of `width` seconds (at least 10) aligned to multiples of the
    // width. Rows are matched to the keys by metric, field and label and
    // scaled by the stored scale; a series without rows has no entry.
    PointsBySeries points(const std::vector<SeriesKey>& keys, std::int64_t width, double from,
                          double to);
    // Events overlapping [from, to) by ascending start. An open throttling or
    // anomaly event counts as lasting to `to`; stored rows of unknown kinds
    // are skipped and unreadable payloads read as absent.
    std::vector<HistoryEvent> events(double from, double to);
    // The process minutes in the range (both bounds rounded up); empty for a
    // file from before the process tables.
    ProcessWindowSummary processSummary(double from, double to);
    // The start of the oldest stored rollup.
    std::optional<double> earliestTime();

    bool isOpen() const { return db_ != nullptr; }

    // Tests only: called between the statements of a read that takes
    // several (after each series of `points`, between the two statements of
    // `processSummary`), where another connection may commit.
    void setBetweenStatements(std::function<void()> hook) { betweenStatements_ = std::move(hook); }

private:
    Connection* connection();

    HistoryLocation location_;
    std::unique_ptr<Connection> db_;
    std::optional<FileIdentity> opened_;
    std::function<void()> betweenStatements_;
};

}  // namespace quillmere
