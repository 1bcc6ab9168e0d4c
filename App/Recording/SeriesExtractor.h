#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Store/SeriesKey.h"

namespace quillmere {

// How one recorded series takes its value from one sample. No value means
// the sample says nothing about the series: the series gets no value from
// that reading, not a zero.
template <class Sample>
struct SeriesExtractor {
    SeriesKey key;
    std::function<std::optional<float>(const Sample&)> value;
    // Why this system never gives the series a value although its sampler
    // reads; none when it may.
    std::optional<std::string> unavailableReason;
};

}  // namespace quillmere
