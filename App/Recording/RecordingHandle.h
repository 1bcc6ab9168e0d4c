#pragma once

#include <functional>
#include <utility>

namespace quillmere {

// The running recording loop of one catalogue entry, or the process loop.
// Cancelling it, or letting it go, ends the loop's stream: the scheduler
// drops the subscription and whatever the loop held is released. Move-only;
// a cancelled or moved-from handle does nothing.
class RecordingHandle {
public:
    RecordingHandle() = default;
    RecordingHandle(std::function<void()> cancel, std::function<bool()> isEnded)
        : cancel_(std::move(cancel)), isEnded_(std::move(isEnded)) {}
    RecordingHandle(RecordingHandle&& other) noexcept
        : cancel_(std::exchange(other.cancel_, {})), isEnded_(std::exchange(other.isEnded_, {})) {}
    RecordingHandle& operator=(RecordingHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
            isEnded_ = std::exchange(other.isEnded_, {});
        }
        return *this;
    }
    RecordingHandle(const RecordingHandle&) = delete;
    RecordingHandle& operator=(const RecordingHandle&) = delete;
    ~RecordingHandle() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) {
            cancel();
        }
    }
    // Whether the loop's stream has ended: cancelled, or finished by the
    // scheduler (a refused subscription).
    bool isEnded() const { return !isEnded_ || isEnded_(); }

private:
    std::function<void()> cancel_;
    std::function<bool()> isEnded_;
};

}  // namespace quillmere
