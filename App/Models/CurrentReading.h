#pragma once

#include <optional>

namespace quillmere {

// What a model kept from its feed, only while it is current: read since the
// feed was last leased. When its last holder lets go the feed forgets its
// reading, and what the model kept from then would be minutes old when a
// view opens again (processes listed that have ended since); until a fresh
// reading comes it is absent, so the view reads as waiting rather than
// showing the past as now. Main thread only, as the feed is.
template <class Feed, class Value>
const std::optional<Value>& currentReading(const Feed& feed, const std::optional<Value>& kept) {
    static const std::optional<Value> none;
    return feed.latest() ? kept : none;
}

}  // namespace quillmere
