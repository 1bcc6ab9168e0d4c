/*
 * Joins stored events with pending ones, letting a pending event replace the stored one of the
 * same row.
 */
#include "Store/HistoryEvent.h"

#include <unordered_set>

namespace quillmere {

std::vector<HistoryEvent> HistoryEvent::merge(const std::vector<HistoryEvent>& stored,
                                              const std::vector<HistoryEvent>& pending,
                                              double since) {
    // Rows of pending events that the `since` test drops later are included too, so their outdated
    // stored form does not reappear.
    std::unordered_set<std::int64_t> replaced;
    for (const auto& event : pending) {
        if (event.row) {
            replaced.insert(*event.row);
        }
    }
    std::vector<HistoryEvent> result;
    result.reserve(stored.size() + pending.size());
    for (const auto& event : stored) {
        if (!event.row || !replaced.contains(*event.row)) {
            result.push_back(event);
        }
    }
    for (const auto& event : pending) {
        if (event.end.value_or(event.start) >= since) {
            result.push_back(event);
        }
    }
    return result;
}

}  // namespace quillmere
