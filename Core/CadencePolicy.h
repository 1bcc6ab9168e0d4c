/*
 * Chooses how often a subscriber samples from its kind and the current conditions, with no state
 * of its own, so equal inputs give equal answers.
 */
#pragma once

#include "Core/SubscriptionKind.h"
#include "Core/SystemConditions.h"

namespace quillmere {

// What applies to one subscriber: run at its interval times a multiplier, or pause.
struct Cadence {
    enum class Kind { run, pause };

    Kind kind;
    int multiplier;

    static constexpr Cadence run(int multiplier) { return {Kind::run, multiplier}; }
    // Pauses share multiplier 0, so the defaulted comparison finds them equal.
    static constexpr Cadence pause() { return {Kind::pause, 0}; }

    bool isPaused() const { return kind == Kind::pause; }
    friend bool operator==(const Cadence&, const Cadence&) = default;
};

struct CadencePolicy {
    static constexpr int lowPowerMultiplier = 2;

    static constexpr Cadence cadence(SubscriptionKind kind, const SystemConditions& conditions) {
        // Tested before low power mode, so an interactive subscriber pauses when both hold.
        if (kind == SubscriptionKind::interactive && conditions.userAway()) {
            return Cadence::pause();
        }
        return Cadence::run(conditions.lowPowerMode ? lowPowerMultiplier : 1);
    }
};

}  // namespace quillmere
