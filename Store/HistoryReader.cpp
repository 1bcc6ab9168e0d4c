/*
 * Runs history queries as tasks on one executor and answers each through its reply. The query
 * methods pack their arguments into a lambda for ask, which runs it against queries_ and wraps the
 * value or the StoreError in a StoreResult. Closing is posted to the same executor, so on a serial
 * queue it comes after the queries posted before it. A reader must be owned by a shared_ptr,
 * because its tasks keep it alive through shared_from_this.
 */
#include "Store/HistoryReader.h"

#include "Platform/SerialQueue.h"

namespace quillmere {

std::shared_ptr<HistoryReader> HistoryReader::make(HistoryLocation location,
                                                   std::shared_ptr<Executor> executor) {
    return std::make_shared<HistoryReader>(std::move(location), std::move(executor));
}

HistoryReader::HistoryReader(HistoryLocation location, std::shared_ptr<Executor> executor)
    : executor_(executor ? std::move(executor)
                         : SerialQueue::make(queueLabel, QueuePriority::utility)),
      queries_(std::move(location)) {}

// Query is called with queries_ and must return something a StoreResult<T> can be built from. The
// lambda is mutable so that the captured reply and query may change their own state when called.
template <class T, class Query>
void HistoryReader::ask(Reply<StoreResult<T>> done, Query query) {
    // The task holds the reader, as an awaited call on an actor would.
    executor_->post(
        [self = shared_from_this(), done = std::move(done), query = std::move(query)]() mutable {
            try {
                done(StoreResult<T>(query(self->queries_)));
            } catch (const StoreError& error) {
                // Only a StoreError becomes a reply; other exception types leave the task.
                done(StoreResult<T>(error));
            }
        });
}

void HistoryReader::close(Reply<> done) {
    executor_->post([self = shared_from_this(), done = std::move(done)] {
        self->queries_.close();
        done();
    });
}

void HistoryReader::points(std::vector<SeriesKey> keys, std::int64_t width, double from, double to,
                           Reply<StoreResult<PointsBySeries>> done) {
    // The task owns the keys, since it may run after the caller has returned.
    ask<PointsBySeries>(std::move(done), [keys = std::move(keys), width, from, to](auto& q) {
        return q.points(keys, width, from, to);
    });
}

void HistoryReader::events(double from, double to,
                           Reply<StoreResult<std::vector<HistoryEvent>>> done) {
    ask<std::vector<HistoryEvent>>(std::move(done),
                                   [from, to](auto& q) { return q.events(from, to); });
}

void HistoryReader::processSummary(double from, double to,
                                   Reply<StoreResult<ProcessWindowSummary>> done) {
    ask<ProcessWindowSummary>(std::move(done),
                              [from, to](auto& q) { return q.processSummary(from, to); });
}

void HistoryReader::earliestTime(Reply<StoreResult<std::optional<double>>> done) {
    ask<std::optional<double>>(std::move(done), [](auto& q) { return q.earliestTime(); });
}

}  // namespace quillmere
