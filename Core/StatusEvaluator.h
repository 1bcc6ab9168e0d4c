#pragma once

#include <optional>

#include "Core/StatusLevel.h"
#include "Core/Thresholds.h"

namespace quillmere {

// Turns a stream of values into a level that does not flicker: it rises
// only after `sustain` consecutive worse samples, to the mildest level of
// that streak, and falls only as far as the value stays clear of the limits
// when moved back by the hysteresis margin towards the worse side.
class StatusEvaluator {
public:
    explicit StatusEvaluator(Thresholds thresholds) : thresholds_(thresholds) {}

    // Takes the next value and returns the new current level. Nothing or NaN
    // drops to normal at once and forgets any streak.
    StatusLevel evaluate(std::optional<float> x);

    void reset();

    const Thresholds& thresholds() const { return thresholds_; }
    StatusLevel level() const { return level_; }
    // The level a rise under way would reach.
    StatusLevel pendingLevel() const { return pendingLevel_; }
    // Consecutive worse samples so far.
    int pendingCount() const { return pendingCount_; }

    friend bool operator==(const StatusEvaluator&, const StatusEvaluator&) = default;

private:
    Thresholds thresholds_;
    StatusLevel level_ = StatusLevel::normal;
    StatusLevel pendingLevel_ = StatusLevel::normal;
    int pendingCount_ = 0;
};

}  // namespace quillmere
