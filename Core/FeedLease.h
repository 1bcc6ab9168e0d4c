#pragma once

#include <functional>
#include <utility>

#include "Core/OnceClosure.h"

namespace quillmere {

// Keeps a feed sampling at an interval until released. Releasing runs the
// lease's closure once; releasing again does nothing. A lease dropped without
// being released keeps its subscription, as for any holder that forgets to
// release; debug builds warn about it.
class FeedLease {
public:
    FeedLease() = default;
    explicit FeedLease(std::function<void()> onRelease)
        : onRelease_(std::move(onRelease), "FeedLease") {}

    void release() { onRelease_.run(); }
    // Whether the closure has been used (or there never was one).
    bool isReleased() const { return onRelease_.isUsed(); }

private:
    OnceClosure onRelease_;
};

}  // namespace quillmere
