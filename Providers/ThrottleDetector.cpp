/*
 * Tracks when the current limited or clear stretch began and switches the verdict once a stretch
 * has lasted long enough.
 */
#include "Providers/ThrottleDetector.h"

#include "Providers/ThermalStatus.h"

namespace quillmere {

bool ThrottleDetector::isLimited(ThermalLevel level, std::optional<ThermalPressure> pressure) {
    return ThermalStatus::isLimited(level, pressure);
}

std::optional<double> ThrottleDetector::update(bool limited, std::uint64_t now) {
    if (lastObserved && *lastObserved < now && elapsedSeconds(*lastObserved, now) > maximumGap) {
        limitedSince.reset();
        clearSince.reset();
        isThrottling = false;
    }
    lastObserved = now;
    if (limited) {
        // One limited observation while throttling restarts the clear wait: clear at 100 s,
        // limited at 105 s and clear at 108 s ends throttling at 118 s at the earliest.
        clearSince.reset();
        if (!limitedSince) {
            limitedSince = now;
        }
        const double seconds = elapsedSeconds(*limitedSince, now);
        if (seconds >= sustain) {
            isThrottling = true;
        }
        return seconds;
    }
    limitedSince.reset();
    // The clear stretch matters only while the verdict is on.
    if (isThrottling) {
        if (!clearSince) {
            clearSince = now;
        }
        if (elapsedSeconds(*clearSince, now) >= clear) {
            isThrottling = false;
            clearSince.reset();
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
