/*
 * Connects the update engine to the observable values that the app's menus and settings read. The
 * engine reports through the delegate methods, which either set availableVersion_ or call
 * refreshState to copy the last check date and the automatic setting. User requests go the other
 * way, to engine_, which is null when the engine did not start.
 */
#include "App/Shell/UpdateController.h"

#include <chrono>
#include <exception>
#include <vector>

#include "Core/LogSubsystem.h"

namespace quillmere {

std::shared_ptr<UpdateController> UpdateController::make(EngineFactory makeEngine,
                                                         std::function<void()> activateApp) {
    auto controller = std::make_shared<UpdateController>(PassKey{}, std::move(activateApp));
    // The engine gets only a weak pointer because the controller owns the engine; two strong ones
    // would keep both alive forever. This call is outside the try, so what the factory throws
    // reaches the caller.
    auto engine = makeEngine(std::weak_ptr<SignedFeedUpdater::Delegate>(controller));
    try {
        if (!engine) {
            throw SignedFeedUpdater::StartError("no update engine");
        }
        engine->start();
    } catch (const std::exception& error) {
        controller->logger_.error("Updater did not start: {}", error.what());
        return controller;
    }
    // Stored only after start() succeeded, so a non-null engine_ means a started engine. A
    // delegate call during start() finds it null and refreshes nothing; refreshState below catches
    // up.
    controller->engine_ = std::move(engine);
    controller->canCheckObservation_ = controller->engine_->canCheckForUpdates().observe(
        controller, [](UpdateController& self) {
            if (self.engine_) {
                self.canCheck_.set(self.engine_->canCheckForUpdates().get());
            }
        });
    controller->canCheck_.set(controller->engine_->canCheckForUpdates().get());
    controller->refreshState();
    return controller;
}

UpdateController::UpdateController(PassKey, std::function<void()> activateApp)
    : activateApp_(std::move(activateApp)), logger_(LogSubsystem::app, "updates") {}

void UpdateController::checkForUpdates() {
    if (!engine_) {
        return;
    }
    // Calling an empty std::function would throw, so an app without an activation hook goes
    // straight to the check.
    if (activateApp_) {
        activateApp_();
    }
    engine_->checkForUpdates();
}

void UpdateController::setAutomaticallyChecksForUpdates(bool on) {
    automatic_.set(on);
    // refreshState passes the engine's own value through here, and the comparison keeps it from
    // being written straight back. Reading automatic_ again, not `on`, picks up a change an
    // observer made during set.
    if (engine_ && engine_->automaticallyChecksForUpdates() != automatic_.get()) {
        engine_->setAutomaticallyChecksForUpdates(automatic_.get());
    }
}

std::optional<UpdateChecking::Date> UpdateController::lastCheck() const {
    const auto seconds = lastCheck_.get();
    if (!seconds) {
        return std::nullopt;
    }
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds)));
}

ObserverToken UpdateController::observe(WeakObserver observer) {
    std::vector<ObserverToken> tokens;
    tokens.push_back(canCheck_.observe(observer));
    tokens.push_back(lastCheck_.observe(observer));
    tokens.push_back(availableVersion_.observe(observer));
    tokens.push_back(automatic_.observe(std::move(observer)));
    // The caller holds one token for all four observations.
    return ObserverToken::merging(std::move(tokens));
}

void UpdateController::willHandleShowingUpdate(bool handleShowingUpdate,
                                               const UpdateRelease& release) {
    // When the engine shows the release itself, availableVersion_ stays as it was.
    if (!handleShowingUpdate) {
        availableVersion_.set(release.displayVersion);
    }
}

void UpdateController::willFinishUpdateSession() {
    availableVersion_.set(std::nullopt);
    refreshState();
}

void UpdateController::refreshState() {
    if (!engine_) {
        return;
    }
    lastCheck_.set(engine_->lastUpdateCheckDate());
    setAutomaticallyChecksForUpdates(engine_->automaticallyChecksForUpdates());
}

}  // namespace quillmere
