#pragma once

#include <algorithm>

#include "Core/StatusLevel.h"

namespace quillmere {

// The limits that map one value to a status level, for values where larger
// is worse (CPU load) or smaller is worse (battery charge), with the margin
// and the streak length that keep a level from flickering.
class Thresholds {
public:
    enum class Direction {
        rising,   // larger values are worse
        falling,  // smaller values are worse
    };

    // A sustain below 1 means 1: a single worse sample is the shortest streak.
    constexpr Thresholds(float elevated, float high, float critical, Direction direction,
                         float hysteresis, int sustain)
        : elevated_(elevated),
          high_(high),
          critical_(critical),
          direction_(direction),
          hysteresis_(hysteresis),
          sustain_(std::max(sustain, 1)) {}

    static const Thresholds cpuLoad;
    static const Thresholds batteryCharge;

    constexpr float elevated() const { return elevated_; }
    constexpr float high() const { return high_; }
    constexpr float critical() const { return critical_; }
    constexpr Direction direction() const { return direction_; }
    constexpr float hysteresis() const { return hysteresis_; }
    constexpr int sustain() const { return sustain_; }

    // The level of one value on its own, without hysteresis or sustain. NaN
    // is normal.
    StatusLevel level(float x) const;

    friend constexpr bool operator==(const Thresholds&, const Thresholds&) = default;

private:
    float elevated_;
    float high_;
    float critical_;
    Direction direction_;
    float hysteresis_;
    int sustain_;
};

inline constexpr Thresholds Thresholds::cpuLoad{0.70f, 0.85f, 0.95f, Direction::rising, 0.05f, 3};
inline constexpr Thresholds Thresholds::batteryCharge{0.20f, 0.10f, 0.05f, Direction::falling,
                                                      0.02f, 1};

}  // namespace quillmere
