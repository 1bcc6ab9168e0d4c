#pragma once

#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "App/Foundation/Observers.h"

namespace quillmere::testing {

// The desktop's reduce-motion setting, switched by the test; observers hear
// each change, as they would from the portal.
class FakeDisplayOptions final : public AccessibilityDisplayOptions {
public:
    bool reduceMotion() const override { return reduce; }
    Observers& observers() override { return observers_; }
    void set(bool value) {
        reduce = value;
        observers_.notify();
    }
    bool reduce = false;

private:
    Observers observers_;
};

}  // namespace quillmere::testing
