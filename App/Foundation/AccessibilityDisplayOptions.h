#pragma once

#include "App/Foundation/Observers.h"

namespace quillmere {

// The desktop's accessibility display options that the menu bar follows:
// whether motion is to be reduced, re-read at every call, and a notice when
// any of the options changes. Main thread only.
class AccessibilityDisplayOptions {
public:
    virtual ~AccessibilityDisplayOptions() = default;

    virtual bool reduceMotion() const = 0;
    virtual Observers& observers() = 0;
};

}  // namespace quillmere
