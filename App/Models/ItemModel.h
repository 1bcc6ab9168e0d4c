#pragma once

#include <memory>
#include <string>
#include <utility>

#include "App/Foundation/ObserverToken.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/SamplingLease.h"
#include "Core/Duration.h"

namespace quillmere {

// Anything a status item can show: a lease that keeps its metrics sampled
// while the item is shown, a notice after every reading, the content to draw
// in a style, and the sentence spoken for the item.
//
// Holders take a lease when they start to show or record and release it
// exactly when they stop; they register one observer when they start to show
// and cancel its token when they stop. Every lease is a subscription of its
// own; the feed samples at the shortest interval among those held.
//
// Main thread only.
class ItemModel {
public:
    virtual ~ItemModel() = default;

    // Keeps the model's metric (or metrics) sampled at `every` or faster until
    // the lease is released.
    virtual SamplingLeasePtr lease(Duration every) = 0;

    // Runs the observer after every reading the model accepts, while its
    // owner lives, until the token is cancelled.
    virtual ObserverToken observe(WeakObserver observer) = 0;

    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(WeakObserver::of(owner, std::move(handle)));
    }

    // What to draw now in `style`.
    virtual ItemContent itemContent(ItemStyle style) const = 0;

    // The sentence spoken for the item ("CPU 42 percent").
    virtual std::string accessibilityLabel() const = 0;
};

}  // namespace quillmere
