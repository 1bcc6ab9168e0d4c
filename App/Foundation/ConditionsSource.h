#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

// Where the conditions monitor hears about the user's presence and Low Power
// Mode. On Linux: logind's session (Active, LockedHint) and PrepareForSleep on
// the system bus, the screensaver's ActiveChanged on the session bus and
// power-profiles-daemon's "power-saver" profile (LinuxConditionsSource). Tests
// use a fake. Main thread only: handlers and replies arrive on it.
class ConditionsSource {
public:
    // The login session's own word on the screen lock.
    enum class LockState { locked, notLocked, unknown };

    // What the session says when first asked; a part it could not answer is
    // absent and leaves the monitor's default.
    struct SessionState {
        std::optional<bool> screenLocked;
        std::optional<bool> sessionActive;
    };

    struct Handlers {
        // The displays went to sleep (true) or woke (false).
        std::function<void(bool asleep)> displaysAsleep;
        // The user's session stopped (false) or became (true) the active one.
        std::function<void(bool active)> sessionActive;
        // Something reported the screen locked; the monitor confirms it.
        std::function<void()> screenLockReported;
        std::function<void()> screenUnlocked;
        // The power state changed; the monitor re-reads Low Power Mode.
        std::function<void()> powerStateChanged;
    };

    // Ends the observation when destroyed; afterwards no handler is called.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~ConditionsSource() = default;

    virtual std::unique_ptr<Observation> observe(Handlers handlers) = 0;
    virtual bool isLowPowerModeEnabled() const = 0;
    // Asks the session whether the screen is locked; `reply` runs once, at
    // once or later.
    virtual void readScreenLocked(std::function<void(LockState)> reply) = 0;
    // Asks for the lock and activity state at start; `reply` runs once, at
    // once or later.
    virtual void readSessionState(std::function<void(SessionState)> reply) = 0;
};

}  // namespace quillmere
