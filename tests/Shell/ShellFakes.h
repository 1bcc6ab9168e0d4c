#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/MenuBar/Observers.h"
#include "App/Shell/LoginItemService.h"
#include "App/Shell/UpdateChecking.h"
#include "tests/Shell/FakeMenuBar.h"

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
