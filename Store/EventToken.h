#pragma once

#include <cstdint>
#include <functional>

namespace quillmere {

// The handle of an event opened by HistoryRecorder::openEvent. Tokens start
// at 1 and grow by one per opened event for the life of the recorder.
struct EventToken {
    std::uint64_t value = 0;

    friend bool operator==(const EventToken&, const EventToken&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::EventToken> {
    std::size_t operator()(const quillmere::EventToken& token) const noexcept {
        return std::hash<std::uint64_t>{}(token.value);
    }
};
