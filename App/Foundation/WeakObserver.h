#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quillmere {

// A handler bound to the lifetime of its owner: it runs only while the owner
// lives, and holds the owner for the length of the call. This is the only
// form in which anything observes a model, a setting or a controller:
// Observers::notify still calls a handler that was cancelled while the notice
// is under way, so a handler that reached its owner through a plain pointer
// could run on a destroyed owner.
//
//   token_ = model->observe(self, [](View& view) { view.refresh(); });
//
// An owner that was never set (an empty weak pointer) never runs its handler.
struct WeakObserver {
    std::weak_ptr<const void> owner;
    std::function<void()> handler;

    template <class Owner, class Handle>
    static WeakObserver of(const std::shared_ptr<Owner>& owner, Handle handle) {
        std::weak_ptr<Owner> weak = owner;
        return WeakObserver{owner, [weak, handle = std::move(handle)] {
                                if (auto strong = weak.lock()) {
                                    handle(*strong);
                                }
                            }};
    }

    // The handler to run on a notice: it does nothing once the owner is gone.
    std::function<void()> bound() && {
        return [owner = std::move(owner), handler = std::move(handler)] {
            if (auto strong = owner.lock()) {
                handler();
            }
        };
    }
};

}  // namespace quillmere
