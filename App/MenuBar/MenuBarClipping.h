#pragma once

#include <memory>
#include <utility>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/WeakObserver.h"
#include "App/MenuBar/ClippingState.h"

namespace quillmere {

// The clipping summary the settings page, the welcome window and the quick
// menu read. Only the status bar controller's clipping evaluation assigns it;
// an equal state notifies nobody. Main thread only.
class MenuBarClipping {
public:
    const ClippingState& state() const { return state_.get(); }
    // Returns whether the state changed (and observers were told).
    bool setState(ClippingState state) { return state_.set(std::move(state)); }

    ObserverToken observe(WeakObserver observer) { return state_.observe(std::move(observer)); }
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(WeakObserver::of(owner, std::move(handle)));
    }

private:
    ObservableValue<ClippingState> state_{ClippingState{}};
};

}  // namespace quillmere
