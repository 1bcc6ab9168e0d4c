#include "Core/Thresholds.h"

namespace quillmere {

StatusLevel Thresholds::level(float x) const {
    // Every comparison with NaN is false, so NaN falls through to normal.
    const auto reaches = [this](float value, float limit) {
        return direction_ == Direction::rising ? value >= limit : value <= limit;
    };
    if (reaches(x, critical_)) {
        return StatusLevel::critical;
    }
    if (reaches(x, high_)) {
        return StatusLevel::high;
    }
    if (reaches(x, elevated_)) {
        return StatusLevel::elevated;
    }
    return StatusLevel::normal;
}

}  // namespace quillmere
