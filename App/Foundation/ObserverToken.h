#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillmere {

// The handle of one observer registration (Observers::add, a model's
// observe). Cancelling is explicit: a token destroyed without cancel() leaves
// its handler registered for as long as the Observers lives, so a holder keeps
// its token and cancels it when it stops showing.
//
// Move-only: one registration, one owner. Main thread only.
class [[nodiscard]] ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}

    // A moved-from token is cancelled: it has nothing left to do.
    ObserverToken(ObserverToken&& other) noexcept : onCancel_(std::exchange(other.onCancel_, nullptr)) {}
    ObserverToken& operator=(ObserverToken&& other) noexcept {
        onCancel_ = std::exchange(other.onCancel_, nullptr);
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    // Runs the cancel action once and forgets it; a second cancel does nothing.
    void cancel() {
        if (auto action = std::exchange(onCancel_, nullptr)) {
            action();
        }
    }

    // Whether cancel() still has something to do.
    bool isLive() const { return static_cast<bool>(onCancel_); }

    // One token standing for several registrations: cancelling it cancels each
    // of them in order.
    static ObserverToken merging(std::vector<ObserverToken> tokens) {
        return ObserverToken([tokens = std::make_shared<std::vector<ObserverToken>>(
                                  std::move(tokens))] {
            for (auto& token : *tokens) {
                token.cancel();
            }
        });
    }

private:
    std::function<void()> onCancel_;
};

}  // namespace quillmere
