/*
 * Ties one toolkit window to a succession of sessions. show builds whichever of the two is absent,
 * wires a new session to the title and to a frame clock, then raises the window. Closing tears the
 * session down but keeps the window, so the next show puts a fresh session into the same one.
 * Whether the session counts as visible is worked out in one place, updateVisibility, from the
 * window's own state and the stop flag.
 */
#include "App/Desktop/DesktopWindowController.h"

#include <string>

#include "App/Foundation/ActivationPolicyController.h"
#include "Core/LogSubsystem.h"
#include "Platform/Precondition.h"

namespace quillmere {

const DesktopWindowSpec DesktopWindowController::windowSpec{};

std::shared_ptr<DesktopWindowController> DesktopWindowController::create(
    std::shared_ptr<DesktopServices> services, std::shared_ptr<OverviewTiles> overview,
    ModuleModels models, bool hasBattery, std::shared_ptr<UserDefaults> defaults,
    std::shared_ptr<const Executor> main, std::shared_ptr<DesktopWindowFactory> factory,
    DesktopSession::Environment sessionEnvironment) {
    // PassKey is private, so outside code has to come through here. That guarantees shared
    // ownership, which weak_from_this in show depends on.
    return std::make_shared<DesktopWindowController>(
        PassKey{}, std::move(services), std::move(overview), std::move(models), hasBattery,
        std::move(defaults), std::move(main), std::move(factory), std::move(sessionEnvironment));
}

DesktopWindowController::DesktopWindowController(
    PassKey, std::shared_ptr<DesktopServices> services, std::shared_ptr<OverviewTiles> overview,
    ModuleModels models, bool hasBattery, std::shared_ptr<UserDefaults> defaults,
    std::shared_ptr<const Executor> main, std::shared_ptr<DesktopWindowFactory> factory,
    DesktopSession::Environment sessionEnvironment)
    : services_(std::move(services)),
      overview_(std::move(overview)),
      models_(std::move(models)),
      hasBattery_(hasBattery),
      defaults_(std::move(defaults)),
      main_(std::move(main)),
      factory_(std::move(factory)),
      sessionEnvironment_(std::move(sessionEnvironment)),
      logger_(LogSubsystem::desktop, "window") {}

void DesktopWindowController::checkMain() const {
    QM_PRECONDITION(main_->isCurrent(), "Desktop window driven off the main thread");
}

void DesktopWindowController::show(std::optional<DesktopSection> section) {
    checkMain();
    if (!window_) {
        window_ = factory_->makeWindow(windowSpec, weak_from_this());
    }
    if (!session_) {
        auto clock = FrameClock::create(main_);
        // The members are passed without being moved from, because a reopened window builds its
        // next session from them.
        auto session = DesktopSession::create(models_, overview_, services_, hasBattery_,
                                              defaults_, clock, sessionEnvironment_);
        // The controller owns the session, so a strong capture in the session's callback would
        // form a cycle and keep both alive.
        std::weak_ptr<DesktopWindowController> weak = weak_from_this();
        session->onSelectionChange = [weak](DesktopSection selected) {
            if (auto self = weak.lock()) {
                self->retitle(selected);
            }
        };
        session_ = session;
        window_->installContent(session);
        // Comes after installContent, because the link source belongs to the display of the
        // installed content.
        clock->attach(window_->displayLinkSource());
        logger_.info("Window opened");
    }
    if (section) {
        session_->setSelection(*section);
    }
    // Needed even after setSelection, which does nothing for the current value; a new session's
    // restored selection has not been through onSelectionChange either.
    retitle(session_->selection());
    if (services_->policy) {
        services_->policy->windowOpened(ActivationPolicyController::AppWindow::desktop);
    }
    window_->bringToFront();
    updateVisibility();
}

void DesktopWindowController::togglePalette(bool includeDebug) {
    show();
    if (!session_) {
        return;
    }
    if (session_->palette()) {
        session_->setPalette(nullptr);
    } else {
        session_->openPalette(includeDebug);
    }
}

void DesktopWindowController::retitle(DesktopSection section) {
    if (window_) {
        window_->setTitle(std::string(displayTitle(section, hasBattery_)));
    }
}

void DesktopWindowController::updateVisibility() {
    checkMain();
    if (!window_ || !session_) {
        return;
    }
    const bool visible = window_->isShown() && !window_->isMinimized() && window_->isExposed();
    session_->setVisible(visible && !samplingStopped_);
}

void DesktopWindowController::stopSampling() {
    // Set before the update, which masks visibility with it, so the session is told it is hidden
    // at once even while the window is on screen.
    samplingStopped_ = true;
    updateVisibility();
}

void DesktopWindowController::windowWillClose() {
    checkMain();
    if (!window_) {
        return;  // never shown: nothing to close
    }
    if (session_) {
        // Torn down explicitly, since the installed content was also handed a shared pointer and
        // dropping this one may not end the session.
        session_->tearDown();
        session_.reset();
    }
    window_->removeContent();
    if (services_->policy) {
        services_->policy->windowClosed(ActivationPolicyController::AppWindow::desktop);
    }
    logger_.info("Window closed");
}

}  // namespace quillmere
