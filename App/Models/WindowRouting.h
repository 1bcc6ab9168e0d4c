#pragma once

#include <cstdint>

#include "App/Models/MenuBarModule.h"

namespace quillmere {

// How menu-bar code opens the desktop window on a page without knowing the
// window: at a module's page, the settings, the insights, or one process.
class WindowRouting {
public:
    virtual ~WindowRouting() = default;
    virtual void openModule(MenuBarModule module) = 0;
    virtual void openSettings() = 0;
    virtual void openInsights() = 0;
    virtual void openProcess(std::int32_t pid) = 0;
};

}  // namespace quillmere
