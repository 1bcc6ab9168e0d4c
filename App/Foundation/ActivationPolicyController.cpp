/*
 * Derives the policy from two inputs, the set of open windows and the Dock flag, and passes it on
 * only when it differs from the last one applied.
 */
#include "App/Foundation/ActivationPolicyController.h"

namespace quillmere {

ActivationPolicyController::ActivationPolicyController(
    std::shared_ptr<ActivationPolicyApplying> applier, Logger logger, bool showInDock)
    : applier_(std::move(applier)), logger_(std::move(logger)), showInDock_(showInDock) {}

void ActivationPolicyController::apply() {
    const ActivationPolicy policy = openWindows_.empty() && !showInDock_
                                        ? ActivationPolicy::accessory
                                        : ActivationPolicy::regular;
    // applied_ starts empty and an empty optional equals no policy, so the first call gets past
    // this check even for accessory.
    if (applied_ == policy) {
        return;
    }
    applied_ = policy;
    applier_->setActivationPolicy(policy);
    logger_.info("Activation policy {}",
                 policy == ActivationPolicy::regular ? "regular" : "accessory");
}

void ActivationPolicyController::windowOpened(AppWindow window) {
    // A set, so one close undoes repeated opens of the same window.
    openWindows_.insert(window);
    apply();
    applier_->activate();
}

void ActivationPolicyController::windowClosed(AppWindow window) {
    openWindows_.erase(window);
    apply();
}

}  // namespace quillmere
