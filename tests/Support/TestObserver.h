#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "App/Foundation/WeakObserver.h"

namespace quillmere::testing {

// Observers take only handlers bound to an owner. A test body observes for
// its whole length, so its handlers hang off an owner that never goes away.
inline WeakObserver whileTestRuns(std::function<void()> handler) {
    static const auto owner = std::make_shared<int>(0);
    return WeakObserver{owner, std::move(handler)};
}

}  // namespace quillmere::testing
