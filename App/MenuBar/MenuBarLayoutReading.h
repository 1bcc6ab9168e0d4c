#pragma once

#include <cstdint>
#include <optional>

#include "App/MenuBar/ItemGeometry.h"
#include "App/MenuBar/StatusItemHost.h"

namespace quillmere {

// The facts the clipping check reads of the system. Main thread only.
class MenuBarLayoutReading {
public:
    virtual ~MenuBarLayoutReading() = default;
    // Whether the panel holding the items is on screen now.
    virtual bool isMenuBarVisible() const = 0;
    // Whether the screen can be judged now: the session unlocked and in front
    // and some display awake, and the tray telling where items are.
    virtual bool canJudge() const = 0;
    // The process of the frontmost application, when the system tells.
    virtual std::optional<std::int32_t> frontmostProcessID() const = 0;
    virtual ItemGeometry measure(const StatusItemHost& item) const = 0;
};

}  // namespace quillmere
