#pragma once

#include <cstdint>
#include <functional>

namespace quillmere {

// The position of a SeriesKey in the recorder's key list.
struct SeriesHandle {
    std::int64_t index = 0;

    friend bool operator==(const SeriesHandle&, const SeriesHandle&) = default;
};

// One sample of one series handed to the recorder.
struct SeriesValue {
    SeriesHandle handle;
    float value = 0;

    friend bool operator==(const SeriesValue&, const SeriesValue&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::SeriesHandle> {
    std::size_t operator()(const quillmere::SeriesHandle& handle) const noexcept {
        return std::hash<std::int64_t>{}(handle.index);
    }
};
