#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// When slowly changing battery details are read again: after `interval`,
// and at once whenever the power state changes (plugging in or out, the
// charger starting or stopping), so what is shown follows the change.
struct BatteryDetailsSchedule {
    // Whether on external power, charging and charged; each may be unknown,
    // and unknown equals only unknown.
    struct PowerState {
        std::optional<bool> onACPower;
        std::optional<bool> isCharging;
        std::optional<bool> isCharged;

        friend bool operator==(const PowerState&, const PowerState&) = default;
    };

    struct LastRead {
        std::uint64_t time = 0;  // monotonic nanoseconds
        PowerState state;

        friend bool operator==(const LastRead&, const LastRead&) = default;
    };

    std::uint64_t interval = 0;  // nanoseconds
    std::optional<LastRead> lastRead;

    // Due when never read, when the power state differs from the remembered
    // one, when `interval` has passed, or when the clock reads earlier than
    // the remembered time (a clock that went back cannot be trusted to say
    // how long it has been).
    bool isDue(std::uint64_t time, const PowerState& state) const {
        if (!lastRead || lastRead->state != state || time < lastRead->time) {
            return true;
        }
        return time - lastRead->time >= interval;
    }
};

}  // namespace quillmere
