#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "App/Foundation/SystemEvents.h"

namespace quillmere::testing {

// System events a test sends by hand. One observer at a time, as the
// controller keeps one.
class FakeSystemEvents final : public SystemEvents {
public:
    std::unique_ptr<Observation> observe(Handlers handlers) override {
        auto shared = std::make_shared<Handlers>(std::move(handlers));
        current_ = shared;
        struct Token final : Observation {
            std::shared_ptr<Handlers> handlers;
            std::shared_ptr<Handlers>* slot;
            ~Token() override {
                if (*slot == handlers) {
                    slot->reset();
                }
            }
        };
        auto token = std::make_unique<Token>();
        token->handlers = shared;
        token->slot = &current_;
        return token;
    }
    bool isLowPowerModeEnabled() const override { return lowPower; }

    bool isObserved() const { return current_ != nullptr; }
    // Returns whether the sleep was let go (ready was called) by the time
    // `settle` returned.
    bool sleep(const std::function<void()>& settle) {
        bool ready = false;
        if (current_) {
            current_->willSleep([&ready] { ready = true; });
        }
        settle();
        return ready;
    }
    void wake() {
        if (current_) {
            current_->didWake();
        }
    }
    void setLowPower(bool on) {
        lowPower = on;
        if (current_) {
            current_->lowPowerChanged(on);
        }
    }

    bool lowPower = false;

private:
    std::shared_ptr<Handlers> current_;
};

}  // namespace quillmere::testing
