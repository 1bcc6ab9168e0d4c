#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "App/Desktop/DesktopSection.h"

namespace quillmere {

class DesktopWindowController;

// What routing needs of the desktop window: show it on a section, and focus
// one process in the open window. Main thread only.
class DesktopWindowShowing {
public:
    virtual ~DesktopWindowShowing() = default;
    // Makes the window on first use, shows it on `section` and brings it to
    // front.
    virtual void show(DesktopSection section) = 0;
    // Searches the open window's process table for `pid` and focuses its
    // row; nothing while no window is open.
    virtual void focusProcess(std::int32_t pid) = 0;

    // The app's window controller, held strongly.
    static std::shared_ptr<DesktopWindowShowing> of(
        std::shared_ptr<DesktopWindowController> controller);
};

}  // namespace quillmere
