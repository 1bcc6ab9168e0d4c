#pragma once

#include <functional>
#include <utility>

#include "Core/OnceClosure.h"

namespace quillmere {

// The registration of a closure called with every accepted reading of a feed.
// Cancelling removes it, once; a listener dropped without being cancelled
// stays registered (debug builds warn).
class FeedListener {
public:
    FeedListener() = default;
    explicit FeedListener(std::function<void()> onCancel)
        : onCancel_(std::move(onCancel), "FeedListener") {}

    void cancel() { onCancel_.run(); }
    bool isCancelled() const { return onCancel_.isUsed(); }

private:
    OnceClosure onCancel_;
};

}  // namespace quillmere
