#pragma once

#include <cstdint>

#include "App/MenuBar/MenuBarModule.h"

namespace quillmere {

// How the menu bar opens the desktop window: on a module's page, the
// settings, the insights, or a process. Main thread only.
class WindowRouting {
public:
    virtual ~WindowRouting() = default;
    virtual void openModule(MenuBarModule module) = 0;
    virtual void openSettings() = 0;
    virtual void openInsights() = 0;
    virtual void openProcess(std::int32_t pid) = 0;
};

}  // namespace quillmere
