/*
 * Begins and ends a single activity under a mutex; the token's presence makes repeated calls with
 * the same state do nothing.
 */
#include "Core/ProcessActivityGuard.h"

namespace quillmere {

ProcessActivityGuard::~ProcessActivityGuard() {
    // Does nothing when no token is held.
    setActive(false);
}

void ProcessActivityGuard::setActive(bool active) {
    std::lock_guard lock(mutex_);
    if (active && !token_) {
        token_ = ActivityAssertion::begin(activityOptions, reason);
    } else if (!active && token_) {
        ActivityAssertion::end(*token_);
        token_.reset();
    }
}

bool ProcessActivityGuard::isHeld() const {
    std::lock_guard lock(mutex_);
    return token_.has_value();
}

}  // namespace quillmere
