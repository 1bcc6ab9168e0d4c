#include "Core/StatusEvaluator.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

StatusLevel StatusEvaluator::evaluate(std::optional<float> x) {
    if (!x || std::isnan(*x)) {
        reset();
        return level_;
    }
    const StatusLevel raw = thresholds_.level(*x);

    if (raw > level_) {
        // A streak rises only as far as its mildest sample.
        pendingLevel_ = pendingCount_ == 0 ? raw : std::min(pendingLevel_, raw);
        ++pendingCount_;
        if (pendingCount_ < thresholds_.sustain()) {
            return level_;
        }
        level_ = pendingLevel_;
        pendingCount_ = 0;
        return level_;
    }

    // Any sample that is not worse than the current level breaks a streak.
    pendingCount_ = 0;
    if (raw == level_) {
        return level_;
    }
    // Falling back: judge the value as if it were the margin closer to the
    // worse side, so that a value hovering at a limit keeps its level.
    const float shifted = thresholds_.direction() == Thresholds::Direction::rising
                              ? *x + thresholds_.hysteresis()
                              : *x - thresholds_.hysteresis();
    level_ = std::min(std::max(raw, thresholds_.level(shifted)), level_);
    return level_;
}

void StatusEvaluator::reset() {
    level_ = StatusLevel::normal;
    pendingLevel_ = StatusLevel::normal;
    pendingCount_ = 0;
}

}  // namespace quillmere
