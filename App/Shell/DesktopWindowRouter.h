#pragma once

#include <memory>

#include "App/Models/WindowRouting.h"
#include "App/Shell/DesktopWindowShowing.h"

namespace quillmere {

// The app's routing: every request shows the desktop window on the page it
// names (a module's own section, settings, insights, or processes with the
// process focused). Holds the window strongly for its whole life. Main
// thread only.
class DesktopWindowRouter final : public WindowRouting {
public:
    explicit DesktopWindowRouter(std::shared_ptr<DesktopWindowShowing> desktop)
        : desktop_(std::move(desktop)) {}

    void openModule(MenuBarModule module) override;
    void openSettings() override;
    void openInsights() override;
    void openProcess(std::int32_t pid) override;

    // The section a module's page lives in.
    static DesktopSection section(MenuBarModule module);

private:
    std::shared_ptr<DesktopWindowShowing> desktop_;
};

}  // namespace quillmere
