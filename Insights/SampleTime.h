#pragma once

#include <cmath>
#include <optional>

namespace quillmere {

// The one rule for the time of a new sample: it is taken only when it is
// finite and later than the previous sample's (absent before the first).
// A time that is not finite would stop the clock for good, so it is ignored
// like a time that does not advance.
struct SampleTime {
    static bool advances(const std::optional<double>& previous, double time) {
        return std::isfinite(time) && (!previous || time > *previous);
    }
};

}  // namespace quillmere
