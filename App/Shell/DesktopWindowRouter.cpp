/*
 * Turns routing requests into calls on the desktop window. DesktopWindowRouter picks the section
 * and talks to the DesktopWindowShowing interface; ControllerShowing carries those calls on to the
 * window controller, and to its session for focusing a process.
 */
#include "App/Shell/DesktopWindowRouter.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/DesktopWindowController.h"

namespace quillmere {

namespace {

class ControllerShowing final : public DesktopWindowShowing {
public:
    explicit ControllerShowing(std::shared_ptr<DesktopWindowController> controller)
        : controller_(std::move(controller)) {}

    void show(DesktopSection section) override { controller_->show(section); }

    void focusProcess(std::int32_t pid) override {
        // A null session means there is nothing to focus, so the pid is dropped without an error.
        if (const auto& session = controller_->session()) {
            session->showProcess(pid);
        }
    }

private:
    std::shared_ptr<DesktopWindowController> controller_;
};

}  // namespace

std::shared_ptr<DesktopWindowShowing> DesktopWindowShowing::of(
    std::shared_ptr<DesktopWindowController> controller) {
    return std::make_shared<ControllerShowing>(std::move(controller));
}

DesktopSection DesktopWindowRouter::section(MenuBarModule module) {
    switch (module) {
        case MenuBarModule::cpu:
            return DesktopSection::cpu;
        case MenuBarModule::memory:
            return DesktopSection::memory;
        case MenuBarModule::network:
            return DesktopSection::network;
        case MenuBarModule::battery:
            return DesktopSection::battery;
        case MenuBarModule::sensors:
            return DesktopSection::sensors;
    }
    // Reached only by a value outside the listed cases; the switch has no default, so compilers
    // can warn when a new module is left out.
    return DesktopSection::overview;
}

void DesktopWindowRouter::openModule(MenuBarModule module) {
    desktop_->show(section(module));
}

void DesktopWindowRouter::openSettings() {
    desktop_->show(DesktopSection::settings);
}

void DesktopWindowRouter::openInsights() {
    desktop_->show(DesktopSection::insights);
}

void DesktopWindowRouter::openProcess(std::int32_t pid) {
    // The section is shown first because focusProcess needs an open session; on a first request
    // the other order would lose the pid.
    desktop_->show(DesktopSection::processes);
    desktop_->focusProcess(pid);
}

}  // namespace quillmere
