/*
 * Sends events and interval marks to SignpostBackend, tagged with the subsystem and category, and
 * skips the sending while the backend is disabled.
 */
#include "Core/Signpost.h"

#include "Platform/SignpostBackend.h"

namespace quillmere {

// Copies of a signpost share this one immutable identity, so copying it copies no strings.
Signpost::Signpost(std::string_view subsystem, std::string_view category)
    : identity_(std::make_shared<const Identity>(
          Identity{std::string(subsystem), std::string(category)})) {}

void Signpost::event(SignpostName name) const {
    if (!SignpostBackend::enabled()) {
        return;
    }
    SignpostBackend::emit(
        {SignpostKind::event, identity_->subsystem, identity_->category, name.text, {}});
}

Signpost::IntervalState Signpost::beginInterval(SignpostName name) const {
    if (SignpostBackend::enabled()) {
        SignpostBackend::emit({SignpostKind::intervalBegin,
                               identity_->subsystem,
                               identity_->category,
                               name.text,
                               {}});
    }
    // A state is returned even when nothing was emitted, so callers can pair begin and end without
    // checking the backend.
    return IntervalState{};
}

void Signpost::endInterval(SignpostName name, IntervalState& state) const {
    const bool alreadyEnded = state.ended_;
    // Set before the enabled check, so an end made while tracing is off still counts and a second
    // one made after it comes on is reported.
    state.ended_ = true;
    if (!SignpostBackend::enabled()) {
        return;
    }
    SignpostBackend::emit({SignpostKind::intervalEnd, identity_->subsystem, identity_->category,
                           name.text, alreadyEnded ? "[Error] Interval already ended" : ""});
}

}  // namespace quillmere
