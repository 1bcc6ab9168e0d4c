#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

// The kinds of history events; the raw value is what the database stores.
enum class EventKind : std::int64_t {
    thermalThrottle = 1,
    sleep = 2,
    wake = 3,
    chargerPlugged = 4,
    chargerUnplugged = 5,
    anomaly = 6,
    recordingPaused = 7,
    recordingResumed = 8,
    lowPowerOn = 9,
    lowPowerOff = 10,
};

inline constexpr std::array<EventKind, 10> allEventKinds = {
    EventKind::thermalThrottle,
    EventKind::sleep,
    EventKind::wake,
    EventKind::chargerPlugged,
    EventKind::chargerUnplugged,
    EventKind::anomaly,
    EventKind::recordingPaused,
    EventKind::recordingResumed,
    EventKind::lowPowerOn,
    EventKind::lowPowerOff,
};

constexpr std::int64_t rawValue(EventKind kind) {
    return static_cast<std::int64_t>(kind);
}

constexpr std::optional<EventKind> eventKind(std::int64_t raw) {
    if (raw < 1 || raw > static_cast<std::int64_t>(allEventKinds.size())) {
        return std::nullopt;
    }
    return allEventKinds[static_cast<std::size_t>(raw - 1)];
}

// Events of these kinds stay open until they end; all others are instants.
constexpr bool hasDuration(EventKind kind) {
    return kind == EventKind::thermalThrottle || kind == EventKind::anomaly;
}

}  // namespace quillmere
