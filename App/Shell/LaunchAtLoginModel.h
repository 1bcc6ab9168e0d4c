#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/ObservableValue.h"
#include "App/Shell/LoginItemService.h"

namespace quillmere {

// Every "open at login" control (the settings page's toggle, the welcome
// window's switch) reads and changes the login item through one of these.
// The status is what the system reported at the last refresh: nothing here
// watches the autostart folder, so the makers refresh when they appear and
// every change ends with a refresh. A failed change leaves a sentence for the
// user that stays until a later change succeeds.
//
// Main thread only.
class LaunchAtLoginModel {
public:
    static constexpr const char* addFailedMessage = "Quillmere could not be set to open at login.";
    static constexpr const char* removeFailedMessage =
        "Quillmere could not be stopped from opening at login.";

    // Reads nothing yet: disabled, no message, until refresh.
    explicit LaunchAtLoginModel(std::shared_ptr<LoginItemService> service);

    void refresh();
    // On unless disabled: an item still waiting for approval reads as on.
    bool isEnabled() const { return status_.get() != LoginItemStatus::disabled; }
    void setEnabled(bool enabled);
    void openSystemSettings();

    ObservableValue<LoginItemStatus>& status() { return status_; }
    const ObservableValue<LoginItemStatus>& status() const { return status_; }
    ObservableValue<std::optional<std::string>>& errorMessage() { return errorMessage_; }
    const ObservableValue<std::optional<std::string>>& errorMessage() const { return errorMessage_; }

private:
    std::shared_ptr<LoginItemService> service_;
    ObservableValue<LoginItemStatus> status_{LoginItemStatus::disabled};
    ObservableValue<std::optional<std::string>> errorMessage_{std::nullopt};
};

}  // namespace quillmere
