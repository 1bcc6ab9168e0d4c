#pragma once

#include <cstdint>

#include "Store/EventKind.h"

namespace quillmere {

// The change of history events that one reading causes: an instant event, or
// the opening or closing of an event with a duration. Equal by case, kind and
// severity (an `end` carries no severity).
struct HistoryTransition {
    enum class Case { record, begin, end };

    Case what = Case::record;
    EventKind kind = EventKind::sleep;
    std::int64_t severity = 0;

    static constexpr HistoryTransition record(EventKind kind, std::int64_t severity) {
        return {Case::record, kind, severity};
    }
    static constexpr HistoryTransition begin(EventKind kind, std::int64_t severity) {
        return {Case::begin, kind, severity};
    }
    static constexpr HistoryTransition end(EventKind kind) { return {Case::end, kind, 0}; }

    friend bool operator==(const HistoryTransition&, const HistoryTransition&) = default;
};

}  // namespace quillmere
