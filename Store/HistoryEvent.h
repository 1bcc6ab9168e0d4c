#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Store/EventKind.h"
#include "Store/EventPayload.h"
#include "Store/SeriesKey.h"

namespace quillmere {

// One event as the History page and the insights see it. `end` is absent for
// an instant and for an event still open; `row` is absent while unwritten.
struct HistoryEvent {
    EventKind kind = EventKind::sleep;
    double start = 0;
    std::optional<double> end;
    std::int64_t severity = 0;
    std::optional<SeriesKey> series;
    std::optional<EventPayload> payload;
    std::optional<std::int64_t> row;

    friend bool operator==(const HistoryEvent&, const HistoryEvent&) = default;

    // The stored events joined with the recorder's unwritten or changed ones:
    // every stored event whose row no pending event carries, then every
    // pending event that ends (or, without an end, starts) at or after
    // `since`. Unsorted; callers sort.
    static std::vector<HistoryEvent> merge(const std::vector<HistoryEvent>& stored,
                                           const std::vector<HistoryEvent>& pending, double since);
};

}  // namespace quillmere
