#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/MenuBar/MenuBarClipping.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/MenuBar/Observers.h"
#include "App/Shell/LoginItemService.h"
#include "App/Shell/UpdateChecking.h"

namespace quillmere::testing {

// A login item whose system state the test sets; a change it is told to
// refuse throws, and one it accepts lands on `afterChange`.
class FakeLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() const override { return system; }
    void setEnabled(bool enabled) override {
        calls.push_back(enabled ? "enable" : "disable");
        if (fails) {
            throw std::runtime_error("refused");
        }
        system = enabled ? afterEnable : LoginItemStatus::disabled;
    }
    void openSystemSettings() override { calls.push_back("open settings"); }

    LoginItemStatus system = LoginItemStatus::disabled;
    LoginItemStatus afterEnable = LoginItemStatus::enabled;
    bool fails = false;
    std::vector<std::string> calls;
};

// The menu bar as the settings surfaces drive it: every change goes to the
// real settings, as the status bar controller's would.
class FakeMenuBar final : public MenuBarControlling {
public:
    FakeMenuBar(std::shared_ptr<MenuBarSettings> settings, bool hasBattery)
        : settings_(std::move(settings)), hasBattery_(hasBattery) {}

    std::vector<MenuBarModule> modules() const override {
        std::vector<MenuBarModule> result;
        for (MenuBarModule module : allMenuBarModules) {
            if (module != MenuBarModule::battery || hasBattery_) {
                result.push_back(module);
            }
        }
        return result;
    }
    void setEnabled(bool enabled, MenuBarModule module) override {
        settings_->setEnabled(enabled, module);
    }
    void setStyle(ItemStyle style, MenuBarModule module) override {
        settings_->setStyle(style, module);
    }
    void setCompactEnabled(bool enabled) override { settings_->setCompactEnabled(enabled); }
    bool paused() const override { return false; }
    void setPaused(bool) override {}
    MenuBarClipping& clipping() override { return clipping_; }

private:
    std::shared_ptr<MenuBarSettings> settings_;
    MenuBarClipping clipping_;
    bool hasBattery_;
};

class FakeUpdates final : public UpdateChecking {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool value) override {
        automatic = value;
        observers.notify();
    }
    std::optional<Date> lastCheck() const override { return last; }
    std::optional<std::string> availableVersion() const override { return version; }
    void checkForUpdates() override { ++checks; }
    ObserverToken observe(WeakObserver observer) override {
        return observers.add(std::move(observer));
    }

    bool canCheck = true;
    bool automatic = false;
    std::optional<Date> last;
    std::optional<std::string> version;
    int checks = 0;
    Observers observers;
};

}  // namespace quillmere::testing
