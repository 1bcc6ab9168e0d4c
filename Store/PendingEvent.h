#pragma once

#include <cstdint>
#include <optional>

#include "Store/EventKind.h"
#include "Store/EventPayload.h"

namespace quillmere {

// An event the recorder holds until it is written: new events, and events
// written while open whose end has still to be written.
struct PendingEvent {
    EventKind kind = EventKind::sleep;
    double start = 0;
    std::optional<double> end;  // absent while open, and for instants
    std::int64_t severity = 0;
    std::optional<std::int64_t> series;  // index into the recorder's keys
    std::optional<EventPayload> payload;
    std::optional<std::uint64_t> token;  // events opened with openEvent
    // The row in the database file the recorder last opened, once written.
    std::optional<std::int64_t> row;
    // Must be written: inserted without a row, updated with one.
    bool dirty = true;
};

}  // namespace quillmere
