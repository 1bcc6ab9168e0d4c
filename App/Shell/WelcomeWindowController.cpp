/*
 * Drives the welcome window through its whole life, from the delayed show at launch to closing.
 * The window object is made once and reused, while a model is created for each opening and dropped
 * in windowWillClose(), so a present model_ is what marks the window as open. Buttons and Escape
 * go through closeLater(), which posts close() to the main executor; close() asks the window to
 * close, and the window's windowWillClose() call then does the cleanup. Callbacks and posted tasks
 * hold the controller weakly, so they do nothing once it is gone.
 */
#include "App/Shell/WelcomeWindowController.h"

#include "App/Desktop/DesktopServices.h"
#include "App/Foundation/ActivationPolicyController.h"
#include "App/Foundation/AppSettings.h"
#include "App/Shell/WelcomeModel.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

std::shared_ptr<WelcomeWindowController> WelcomeWindowController::create(
    Dependencies dependencies) {
    return std::make_shared<WelcomeWindowController>(PassKey{}, std::move(dependencies));
}

WelcomeWindowController::WelcomeWindowController(PassKey, Dependencies dependencies)
    : dependencies_(std::move(dependencies)), logger_(LogSubsystem::app, "welcome") {}

WelcomeWindowController::~WelcomeWindowController() {
    if (pendingShow_) {
        pendingShow_->cancel();
    }
}

bool WelcomeWindowController::showIfNeeded(bool launchedAtLogin,
                                           std::optional<std::chrono::nanoseconds> delay) {
    const auto& settings = dependencies_.services->appSettings;
    // Without settings there is no record of an earlier show, so the welcome counts as not shown
    // yet.
    const bool shownBefore = settings && settings->welcomeShown();
    if (launchedAtLogin || shownBefore) {
        logger_.info("Welcome skipped: {}", launchedAtLogin ? "launched at login" : "shown before");
        return false;
    }
    std::weak_ptr<WelcomeWindowController> weak = weak_from_this();
    // A show already scheduled is superseded, not cancelled: whichever runs
    // first cancels the others through show().
    pendingShow_ = dependencies_.main->postAfter(delay.value_or(defaultDelay), [weak] {
        if (auto self = weak.lock()) {
            self->show();
        }
    });
    return true;
}

void WelcomeWindowController::show() {
    // Also runs when the scheduled task itself calls show(), so hasPendingShow() turns false
    // either way.
    if (pendingShow_) {
        pendingShow_->cancel();
        pendingShow_.reset();
    }
    const auto& services = dependencies_.services;
    // Any show sets the flag, so opening the welcome by hand also stops the automatic one at later
    // launches.
    if (services->appSettings) {
        services->appSettings->setWelcomeShown(true);
    }
    bool made = false;
    if (!window_) {
        window_ = dependencies_.makeWindow(weak_from_this());
        made = true;
    }
    // The window is already open: its content stays and just the values are read again.
    if (model_) {
        model_->refresh();
    } else {
        model_ = WelcomeModel::create(services, dependencies_.clippedItems);
        // The window keeps these callbacks and the controller owns the window, so a strong capture
        // would form a cycle and neither would be freed.
        std::weak_ptr<WelcomeWindowController> weak = weak_from_this();
        auto onOpenOverview = [weak] {
            if (auto self = weak.lock()) {
                if (self->dependencies_.openOverview) {
                    self->dependencies_.openOverview();
                }
                self->closeLater();
            }
        };
        auto onDone = [weak] {
            if (auto self = weak.lock()) {
                self->closeLater();
            }
        };
        window_->installContent(model_, std::move(onOpenOverview), std::move(onDone));
        // A reused window keeps the place and size it was left at.
        if (made) {
            window_->center();
        }
        logger_.info("Welcome opened");
        // The model starts with zero hidden items; this first read comes after the content is
        // installed.
        model_->refresh();
    }
    if (services->policy) {
        services->policy->windowOpened(ActivationPolicyController::AppWindow::welcome);
    }
    window_->bringToFront();
}

void WelcomeWindowController::close() {
    if (pendingShow_) {
        pendingShow_->cancel();
        pendingShow_.reset();
    }
    // Without a model the window is already closed, so a late or repeated close() does nothing.
    if (model_ && window_) {
        window_->close();
    }
}

void WelcomeWindowController::closeLater() {
    std::weak_ptr<WelcomeWindowController> weak = weak_from_this();
    dependencies_.main->post([weak] {
        if (auto self = weak.lock()) {
            self->close();
        }
    });
}

void WelcomeWindowController::windowWillClose() {
    // A repeated call stops here, so the policy hears of one close per opening.
    if (!model_) {
        return;
    }
    model_.reset();
    if (window_) {
        window_->removeContent();
    }
    if (const auto& policy = dependencies_.services->policy) {
        policy->windowClosed(ActivationPolicyController::AppWindow::welcome);
    }
    logger_.info("Welcome closed");
}

void WelcomeWindowController::windowDidBecomeKey() {
    if (model_) {
        model_->refresh();
    }
}

void WelcomeWindowController::escapePressed() {
    // Escape after the content is gone schedules nothing.
    if (model_) {
        closeLater();
    }
}

}  // namespace quillmere
