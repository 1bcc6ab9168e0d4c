// Recording values, processes and events, and the queries of what is not
// written yet.
#include <cmath>

#include "Store/HistoryRecorder.h"

namespace quillmere {

// The batch is moved into the closure, so the caller's vector need not outlive the call.
void HistoryRecorder::record(std::vector<SeriesValue> values, std::uint64_t at) {
    keep([values = std::move(values), at](HistoryRecorder& self) {
        self.recordIsolated(values, at);
    });
}

// Judges the values one by one: a bad handle, a non-finite number or a stale timestamp skips that
// value and the rest of the batch still counts. Observers are notified once per batch, and not at
// all if nothing was accepted.
void HistoryRecorder::recordIsolated(const std::vector<SeriesValue>& values, std::uint64_t at) {
    if (state_.isStopped()) {
        return;
    }
    bool accepted = false;
    for (const auto& value : values) {
        const std::int64_t index = value.handle.index;
        // The index is checked while still signed, because a negative one cast to size_t would
        // become a huge subscript. NaN and infinity are kept out because they would spoil the sum
        // that pointOf later divides.
        if (index < 0 || index >= static_cast<std::int64_t>(keys_.size()) ||
            !std::isfinite(value.value)) {
            continue;
        }
        const auto series = static_cast<std::size_t>(index);
        // Timestamps must strictly rise within a series: after 500, another 500 is skipped and 501
        // is taken. A series listed twice in one batch therefore keeps its first value, since both
        // share the same time.
        if (!(lastTimestamp_[series] < at)) {
            continue;
        }
        lastTimestamp_[series] = at;
        // The ring keeps the raw timestamp, which recentPoints converts when asked, while the
        // accumulator gets the wall time as of now. A clock step between the two can thus shift
        // recent points but not buckets already filled.
        rings_[series]->append(at, value.value);
        accumulator_.add(series, value.value, wallTime(at));
        accepted = true;
    }
    // Checked after the whole batch, so the closed list may exceed the limit for a moment inside
    // the loop.
    if (static_cast<std::int64_t>(accumulator_.closed.size()) > closedLimit_) {
        dropOverflowBuckets();
    }
    if (accepted) {
        notifyChanges();
    }
}

void HistoryRecorder::dropOverflowBuckets() {
    // Signed arithmetic matters here: with 98 closed buckets and a limit of 100 the excess is -2
    // and the function returns, where an unsigned difference would wrap to an enormous count. With
    // 103 buckets the three oldest go.
    const auto excess = static_cast<std::int64_t>(accumulator_.closed.size()) - closedLimit_;
    if (excess <= 0) {
        return;
    }
    logger_.error("Dropping {} unwritten history buckets", excess);
    accumulator_.dropOldest(static_cast<std::size_t>(excess));
}

void HistoryRecorder::recordProcesses(std::vector<ProcessActivity> processes, std::uint64_t at) {
    keep([processes = std::move(processes), at](HistoryRecorder& self) {
        self.recordProcessesIsolated(processes, at);
    });
}

// One timestamp guards the whole process list, unlike the per-series ones for values. The switch
// is read when the work runs, so a batch queued earlier but run after process recording was turned
// off is discarded.
void HistoryRecorder::recordProcessesIsolated(const std::vector<ProcessActivity>& processes,
                                              std::uint64_t at) {
    if (state_.isStopped() || !recordsProcesses_ || !(lastProcessTimestamp_ < at)) {
        return;
    }
    lastProcessTimestamp_ = at;
    processes_.add(processes, wallTime(at));
    if (processes_.closed.size() > processMinuteLimit) {
        // The sizes are unsigned, so the subtraction has to stay inside this check to avoid
        // wrapping.
        const auto excess = processes_.closed.size() - processMinuteLimit;
        logger_.error("Dropping {} unwritten process minutes", excess);
        processes_.dropOldest(excess);
    }
    notifyChanges();
}

// Finds the newest unfinished event of a kind, for the begin/end pair. Events opened with a token
// are passed over, so endEvent cannot close something that belongs to a token holder.
std::optional<std::size_t> HistoryRecorder::openEventIndex(EventKind kind) const {
    if (!hasDuration(kind)) {
        return std::nullopt;
    }
    // Testing before decrementing lets an unsigned index reach 0 and stop there, and handles an
    // empty list too.
    for (std::size_t i = events_.size(); i-- > 0;) {
        const auto& event = events_[i];
        if (event.kind == kind && !event.end && !event.token) {
            return i;
        }
    }
    return std::nullopt;
}

void HistoryRecorder::recordEvent(EventKind kind, std::int64_t severity, std::optional<double> at) {
    enqueue([=](HistoryRecorder& self) { self.recordEventIsolated(kind, severity, at); });
}

// Leaves end and token unset. If the kind has a duration, openEventIndex will therefore find this
// event, and a later endEvent or a stop gives it its end.
void HistoryRecorder::recordEventIsolated(EventKind kind, std::int64_t severity,
                                          std::optional<double> at) {
    if (state_.isStopped()) {
        return;
    }
    PendingEvent event;
    event.kind = kind;
    event.start = at.value_or(clock_->now());
    event.severity = severity;
    events_.push_back(std::move(event));
    notifyChanges();
}

void HistoryRecorder::beginEvent(EventKind kind, std::int64_t severity) {
    enqueue([=](HistoryRecorder& self) { self.beginEventIsolated(kind, severity); });
}

// A second begin while one is open is ignored, so the first start time and severity stand.
void HistoryRecorder::beginEventIsolated(EventKind kind, std::int64_t severity) {
    if (state_.isStopped() || openEventIndex(kind)) {
        return;
    }
    PendingEvent event;
    event.kind = kind;
    event.start = clock_->now();
    event.severity = severity;
    events_.push_back(std::move(event));
    notifyChanges();
}

void HistoryRecorder::endEvent(EventKind kind) {
    enqueue([=](HistoryRecorder& self) { self.endEventIsolated(kind); });
}

// Without a matching open event this does nothing. That also covers a stopped recorder, because
// stopping has already ended the events that have a duration.
void HistoryRecorder::endEventIsolated(EventKind kind) {
    const auto index = openEventIndex(kind);
    if (!index) {
        return;
    }
    events_[*index].end = clock_->now();
    // Marks the event as changed, so pendingEvents reports it again even if it already has a row.
    events_[*index].dirty = true;
    notifyChanges();
}

void HistoryRecorder::openEvent(EventKind kind, std::int64_t severity,
                                std::optional<SeriesKey> series,
                                std::optional<EventPayload> payload, std::optional<double> at,
                                Reply<std::optional<EventToken>> done) {
    // The lambda is mutable so that the payload can be moved out of the closure instead of copied.
    enqueue([=, series = std::move(series), payload = std::move(payload),
             done = std::move(done)](HistoryRecorder& self) mutable {
        done(self.openEventIsolated(kind, severity, series, std::move(payload), at));
    });
}

// The token, not the kind, identifies the event, so several of one kind can be open side by side.
// A stopped recorder returns no token and stores nothing.
std::optional<EventToken> HistoryRecorder::openEventIsolated(EventKind kind, std::int64_t severity,
                                                             const std::optional<SeriesKey>& series,
                                                             std::optional<EventPayload> payload,
                                                             std::optional<double> at) {
    if (state_.isStopped()) {
        return std::nullopt;
    }
    ++nextToken_;
    PendingEvent event;
    event.kind = kind;
    event.start = at.value_or(clock_->now());
    event.severity = severity;
    // A key that handle() doesn't find still yields an event, just one without a series.
    if (series) {
        if (const auto found = handle(*series)) {
            event.series = found->index;
        }
    }
    event.payload = std::move(payload);
    event.token = nextToken_;
    events_.push_back(std::move(event));
    notifyChanges();
    return EventToken{nextToken_};
}

void HistoryRecorder::closeEvent(EventToken token, std::optional<EventPayload> payload,
                                 std::optional<double> at) {
    enqueue([=, payload = std::move(payload)](HistoryRecorder& self) mutable {
        self.closeEventIsolated(token, std::move(payload), at);
    });
}

// An unknown token, or one whose event already ended, changes nothing, so closing twice keeps the
// first end. Without a new payload the one given at opening stays.
void HistoryRecorder::closeEventIsolated(EventToken token, std::optional<EventPayload> payload,
                                         std::optional<double> at) {
    for (std::size_t i = events_.size(); i-- > 0;) {
        auto& event = events_[i];
        if (event.token != token.value || event.end) {
            continue;
        }
        // For a start of 100, a given time of 95 is stored as 100, which leaves an event of zero
        // length.
        const double time = at.value_or(clock_->now());
        // An end never precedes the start.
        event.end = time >= event.start ? time : event.start;
        if (payload) {
            event.payload = std::move(payload);
        }
        event.dirty = true;
        notifyChanges();
        return;
    }
}

void HistoryRecorder::recentPoints(SeriesHandle handle, double since,
                                   Reply<std::vector<HistoryPoint>> done) {
    enqueue([=, done = std::move(done)](HistoryRecorder& self) {
        done(self.recentPointsIsolated(handle, since));
    });
}

// Wall times are worked out at query time from the stored raw timestamps, and the filter applies
// to the converted time. An unknown handle gives an empty list.
std::vector<HistoryPoint> HistoryRecorder::recentPointsIsolated(SeriesHandle handle,
                                                                double since) const {
    std::vector<HistoryPoint> points;
    if (handle.index < 0 || handle.index >= static_cast<std::int64_t>(keys_.size())) {
        return points;
    }
    const auto& ring = *rings_[static_cast<std::size_t>(handle.index)];
    for (int i = 0; i < ring.count(); ++i) {
        const auto entry = ring.entry(i);
        const double wall = wallTime(entry.timestamp);
        if (wall >= since) {
            points.push_back(HistoryPoint::single(wall, entry.value));
        }
    }
    return points;
}

void HistoryRecorder::pendingPoints(SeriesHandle handle, double since,
                                    Reply<std::vector<HistoryPoint>> done) {
    enqueue([=, done = std::move(done)](HistoryRecorder& self) {
        done(self.pendingPointsIsolated(handle, since));
    });
}

namespace {

// The bucket must hold at least one value, since the average divides by its count. The division is
// done in double before narrowing: a sum of 30 over 4 values gives 7.5.
HistoryPoint pointOf(const ClosedBucket& bucket) {
    return {static_cast<double>(bucket.start), bucket.min,
            static_cast<float>(bucket.sum / static_cast<double>(bucket.count)), bucket.max,
            bucket.count};
}

}  // namespace

// Selection goes by bucket start: with since at 105, a bucket that began at 100 is left out even
// if it holds later values.
std::vector<HistoryPoint> HistoryRecorder::pendingPointsIsolated(SeriesHandle handle,
                                                                 double since) const {
    std::vector<HistoryPoint> points;
    if (handle.index < 0 || handle.index >= static_cast<std::int64_t>(keys_.size())) {
        return points;
    }
    for (const auto& bucket : accumulator_.closed) {
        if (bucket.series == handle.index && static_cast<double>(bucket.start) >= since) {
            points.push_back(pointOf(bucket));
        }
    }
    // The open bucket comes after the closed ones and is provisional: values recorded later can
    // still change it.
    if (const auto open = accumulator_.openBucket(static_cast<std::size_t>(handle.index));
        open && static_cast<double>(open->start) >= since) {
        points.push_back(pointOf(*open));
    }
    return points;
}

void HistoryRecorder::pendingEvents(Reply<std::vector<HistoryEvent>> done) {
    enqueue(
        [done = std::move(done)](HistoryRecorder& self) { done(self.pendingEventsIsolated()); });
}

std::vector<HistoryEvent> HistoryRecorder::pendingEventsIsolated() const {
    std::vector<HistoryEvent> result;
    for (const auto& event : events_) {
        if (event.row && !event.dirty) {
            continue;  // written and unchanged: the database answers for it
        }
        HistoryEvent out;
        out.kind = event.kind;
        out.start = event.start;
        out.end = event.end;
        out.severity = event.severity;
        // The stored number is an index into keys_, taken from the handle found when the event was
        // opened.
        if (event.series) {
            out.series = keys_[static_cast<std::size_t>(*event.series)];
        }
        out.payload = event.payload;
        // A changed event that was already written carries its row, which tells it apart from one
        // not yet in the database.
        out.row = event.row;
        result.push_back(std::move(out));
    }
    return result;
}

void HistoryRecorder::pendingProcessSummary(double from, double to,
                                            Reply<ProcessWindowSummary> done) {
    enqueue([=, done = std::move(done)](HistoryRecorder& self) {
        done(self.pendingProcessSummaryIsolated(from, to));
    });
}

// Combines the closed minutes with the one still being filled.
ProcessWindowSummary HistoryRecorder::pendingProcessSummaryIsolated(double from, double to) const {
    auto summary = ProcessWindowSummary::empty();
    const auto add = [&](const ProcessMinute& minute) {
        const auto start = static_cast<double>(minute.start);
        // The window is half open and a minute counts whole by its start: one starting at 120 is
        // outside 60 to 120 but inside 120 to 180, so adjoining windows do not count it twice.
        if (from <= start && start < to) {
            summary.merge(ProcessWindowSummary::fromMinute(minute));
        }
    };
    for (const auto& minute : processes_.closed) {
        add(minute);
    }
    if (const auto current = processes_.currentMinute()) {
        add(*current);
    }
    return summary;
}

}  // namespace quillmere
