#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Executor.h"
#include "Store/HistoryQueries.h"
#include "Store/Reply.h"
#include "Store/StoreResult.h"

namespace quillmere {

// The read side of the history store for the History page, the widget
// trends and the insights page. An actor: its queries run one at a time on
// its own serial queue, on a read-only connection of its own that sees the
// recorder's committed writes through the write-ahead log. Results come back
// through replies on the caller's executor.
//
// What the recorder holds in memory and has not written yet is not visible
// here; callers merge it in (HistoryEvent::merge and the recorder's pending
// queries).
class HistoryReader : public std::enable_shared_from_this<HistoryReader> {
public:
    static constexpr const char* queueLabel = "com.kestrova.quillmere.history-reader";

    // Opens nothing until the first query. Without an executor the reader
    // makes its own serial queue.
    static std::shared_ptr<HistoryReader> make(HistoryLocation location,
                                               std::shared_ptr<Executor> executor = nullptr);

    HistoryReader(HistoryLocation location, std::shared_ptr<Executor> executor);

    // Drops the connection, so that no read keeps deleted files open.
    void close(Reply<> done = {});
    void points(std::vector<SeriesKey> keys, std::int64_t width, double from, double to,
                Reply<StoreResult<PointsBySeries>> done);
    void events(double from, double to, Reply<StoreResult<std::vector<HistoryEvent>>> done);
    void processSummary(double from, double to, Reply<StoreResult<ProcessWindowSummary>> done);
    void earliestTime(Reply<StoreResult<std::optional<double>>> done);

private:
    template <class T, class Query>
    void ask(Reply<StoreResult<T>> done, Query query);

    std::shared_ptr<Executor> executor_;
    HistoryQueries queries_;  // touched only on executor_
};

}  // namespace quillmere
