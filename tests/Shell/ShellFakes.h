#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Foundation/ActivationPolicyApplying.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/Shell/LoginItemService.h"
#include "Platform/LoopbackListener.h"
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

// A listener that never opens a socket: the test says when it is ready
// through the events it was given.
class QuietListener final : public LoopbackListener {
public:
    struct Log {
        std::vector<std::uint16_t> starts;
        int stops = 0;
        Events events;
    };
    explicit QuietListener(std::shared_ptr<Log> log = std::make_shared<Log>())
        : log_(std::move(log)) {}
    void start(std::uint16_t port) override { log_->starts.push_back(port); }
    void takeEvents(std::vector<Event>&) override {}
    void send(ConnectionID, Response) override {}
    void close(ConnectionID) override {}
    void stop() override { log_->stops += 1; }

private:
    std::shared_ptr<Log> log_;
};

// An activation policy that applies nothing.
class NoPolicy final : public ActivationPolicyApplying {
public:
    void setActivationPolicy(ActivationPolicy) override {}
    void activate() override {}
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
