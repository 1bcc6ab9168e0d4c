#pragma once

namespace quillmere {

struct SystemConditions {
    bool displayAsleep = false;
    bool screenLocked = false;
    bool sessionActive = true;
    bool lowPowerMode = false;

    // Away unless the display is awake, the screen unlocked and the session active.
    bool userAway() const { return displayAsleep || screenLocked || !sessionActive; }

    static constexpr SystemConditions initial() { return {false, false, true, false}; }

    friend bool operator==(const SystemConditions&, const SystemConditions&) = default;
};

}  // namespace quillmere
