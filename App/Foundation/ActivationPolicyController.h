#pragma once

#include <memory>
#include <optional>
#include <set>

#include "App/Foundation/ActivationPolicyApplying.h"
#include "Platform/Logger.h"

namespace quillmere {

// Decides the application's activation policy: regular while one of the app's
// windows is open or the "show in Dock" setting asks for it, accessory
// otherwise, and sets it only when it changes (logging "Activation policy
// regular" or "accessory"). The first apply always sets and logs. Whoever
// changes the setting stores it in AppSettings and here, then calls apply.
// Main thread only.
class ActivationPolicyController {
public:
    enum class AppWindow { desktop, welcome };

    ActivationPolicyController(std::shared_ptr<ActivationPolicyApplying> applier, Logger logger,
                               bool showInDock);

    void apply();
    // Records the window as open, applies, and asks the app to activate
    // (also when the window was already open and is shown again).
    void windowOpened(AppWindow window);
    void windowClosed(AppWindow window);

    bool showInDock() const { return showInDock_; }
    void setShowInDock(bool value) { showInDock_ = value; }

    std::optional<ActivationPolicy> applied() const { return applied_; }
    const std::set<AppWindow>& openWindows() const { return openWindows_; }

private:
    std::shared_ptr<ActivationPolicyApplying> applier_;
    std::optional<ActivationPolicy> applied_;
    std::set<AppWindow> openWindows_;
    Logger logger_;
    bool showInDock_;
};

}  // namespace quillmere
