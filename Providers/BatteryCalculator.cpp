/*
 * Turns one raw battery record into a displayable status, without keeping state between calls.
 * Missing presence or unusable capacities abort the whole calculation, while each later figure is
 * filled in only if its own inputs are there. The state is settled before the adapter rating,
 * which depends on it.
 */
#include "Providers/BatteryCalculator.h"

#include <algorithm>

#include "Core/MetricError.h"

namespace quillmere {

BatteryStatus BatteryCalculator::status(const BatteryRaw& raw) {
    if (!raw.isPresent) {
        throw MetricError::unavailable("No battery");
    }
    if (!raw.currentCapacity || !raw.maxCapacity || *raw.maxCapacity <= 0) {
        throw MetricError::unavailable("Battery charge unavailable");
    }
    BatteryStatus s;
    s.charge =
        std::clamp(static_cast<float>(*raw.currentCapacity) / static_cast<float>(*raw.maxCapacity),
                   0.0f, 1.0f);

    std::optional<std::int64_t> minutes;
    if (raw.onACPower == true && raw.isCharging != true) {
        // At 4980 of 5000 the charge is 0.996, so an idle battery on external power shows as
        // charged; at 4000 it shows as not charging.
        s.state = s.charge >= chargedThreshold || raw.isCharged == true
                      ? BatteryState::charged
                      : BatteryState::acNotCharging;
    } else {
        // Unknown external power also lands here and counts as discharging.
        const bool charging = raw.onACPower == true;  // and so isCharging is true
        s.state = charging ? BatteryState::charging : BatteryState::discharging;
        minutes = charging ? raw.timeToFull : raw.timeToEmpty;
        // A negative time marks an estimate in progress; zero sets neither the flag nor the
        // minutes.
        s.isEstimating = minutes && *minutes < 0;
        if (minutes && *minutes > 0) {
            s.minutesRemaining = minutes;
        }
    }

    // Both factors are registry integers that may come near 2^31: their
    // product is formed in double precision, where it cannot overflow.
    if (raw.voltage && raw.amperage) {
        // Millivolts times milliamperes are microwatts: 12000 × -1500 / 1,000,000 gives -18 W.
        s.batteryWatts = static_cast<float>(static_cast<double>(*raw.voltage) *
                                            static_cast<double>(*raw.amperage) / 1'000'000.0);
    }
    if (raw.fullChargeCapacity && raw.designCapacity && *raw.fullChargeCapacity > 0 &&
        *raw.designCapacity > 0) {
        s.health =
            static_cast<float>(*raw.fullChargeCapacity) / static_cast<float>(*raw.designCapacity);
    }
    if (s.state != BatteryState::discharging && raw.adapterWatts && *raw.adapterWatts > 0) {
        s.adapterWatts = raw.adapterWatts;
    }
    s.cycleCount = raw.cycleCount;
    if (raw.gasGaugeCelsius && *raw.gasGaugeCelsius >= minimumCelsius &&
        *raw.gasGaugeCelsius <= maximumCelsius) {
        s.temperatureCelsius = raw.gasGaugeCelsius;
    }
    return s;
}

}  // namespace quillmere
