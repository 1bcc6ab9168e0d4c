#pragma once

#include <functional>
#include <optional>

#include "Store/SeriesKey.h"

namespace quillmere {

// How one recorded series takes its value from one sample. No value means
// the sample says nothing about the series: the series gets no value from
// that reading, not a zero.
template <class Sample>
struct SeriesExtractor {
    SeriesKey key;
    std::function<std::optional<float>(const Sample&)> value;
};

}  // namespace quillmere
