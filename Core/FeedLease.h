#pragma once

#include <functional>
#include <utility>

namespace quillmere {

// Keeps a feed sampling at an interval until released. Releasing runs the
// closure once; releasing again does nothing. Dropping a lease without
// releasing it leaves its subscription running, as for any holder that
// forgets to release; debug builds warn about it.
class FeedLease {
public:
    FeedLease() = default;
    explicit FeedLease(std::function<void()> onRelease) : onRelease_(std::move(onRelease)) {}
    FeedLease(FeedLease&& other) noexcept : onRelease_(std::exchange(other.onRelease_, nullptr)) {}
    FeedLease& operator=(FeedLease&& other) noexcept;
    FeedLease(const FeedLease&) = delete;
    FeedLease& operator=(const FeedLease&) = delete;
    ~FeedLease();

    void release();
    // Whether the closure has been used (or there never was one).
    bool isReleased() const { return !onRelease_; }

private:
    std::function<void()> onRelease_;
};

// The registration of a closure called with every accepted reading of a feed.
// Cancelling removes it once; dropping it without cancelling leaves it
// registered (debug builds warn).
class FeedListener {
public:
    FeedListener() = default;
    explicit FeedListener(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    FeedListener(FeedListener&& other) noexcept
        : onCancel_(std::exchange(other.onCancel_, nullptr)) {}
    FeedListener& operator=(FeedListener&& other) noexcept;
    FeedListener(const FeedListener&) = delete;
    FeedListener& operator=(const FeedListener&) = delete;
    ~FeedListener();

    void cancel();
    bool isCancelled() const { return !onCancel_; }

private:
    std::function<void()> onCancel_;
};

}  // namespace quillmere
