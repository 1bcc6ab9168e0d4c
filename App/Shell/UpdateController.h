#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/Shell/SignedFeedUpdater.h"
#include "Platform/Logger.h"

namespace quillmere {

// The app's one updater, made at launch only when the build carries an
// update configuration. Wraps the update engine and mirrors its state for
// the main menu, the menu-bar menu, the settings page and the palette: whether
// a check can start now, when the last one finished, the version a quiet
// background check found, and whether checks run by themselves.
//
// An update found by a scheduled check while the app has no focus is not put
// in front of the user: `availableVersion` carries it to the app's own offers
// until the user attends to it.
//
// When the engine does not start, the failure is logged and the controller
// stays inert: nothing can be checked, and the setting is only stored here.
//
//   auto updates = UpdateController::make(engineFactory, activateApp);
//   token = updates->observe(WeakObserver::of(view, [](View& v) { v.refresh(); }));
//
// Main thread only.
class UpdateController final : public UpdateChecking,
                               public SignedFeedUpdater::Delegate,
                               public std::enable_shared_from_this<UpdateController> {
    struct PassKey {};

public:
    using EngineFactory = std::function<std::shared_ptr<SignedFeedUpdater>(
        std::weak_ptr<SignedFeedUpdater::Delegate> delegate)>;

    // Makes the engine with the controller as its delegate and starts it.
    static std::shared_ptr<UpdateController> make(EngineFactory makeEngine,
                                                  std::function<void()> activateApp);
    UpdateController(PassKey, std::function<void()> activateApp);

    // UpdateChecking.
    bool canCheckForUpdates() const override { return canCheck_.get(); }
    std::optional<std::string> availableVersion() const override {
        return availableVersion_.get();
    }
    // Brings the app forward, then checks; does nothing when inert.
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override { return automatic_.get(); }
    void setAutomaticallyChecksForUpdates(bool on) override;
    std::optional<Date> lastCheck() const override;
    ObserverToken observe(WeakObserver observer) override;

    bool isInert() const { return engine_ == nullptr; }
    // Arms the daily check anew, after the clock was set or the machine woke
    // (timers do not count the time asleep).
    void reschedule() {
        if (engine_) {
            engine_->reschedule();
        }
    }

    // SignedFeedUpdater::Delegate.
    void updaterDidFinishUpdateCycle() override { refreshState(); }
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldHandleShowingScheduledUpdate(bool immediateFocus) override {
        return immediateFocus;
    }
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateRelease& release) override;
    void didReceiveUserAttention() override { availableVersion_.set(std::nullopt); }
    void willFinishUpdateSession() override;

private:
    void refreshState();

    std::function<void()> activateApp_;
    Logger logger_;
    std::shared_ptr<SignedFeedUpdater> engine_;
    ObserverToken canCheckObservation_;
    ObservableValue<bool> canCheck_{false};
    ObservableValue<std::optional<double>> lastCheck_{std::nullopt};
    ObservableValue<std::optional<std::string>> availableVersion_{std::nullopt};
    ObservableValue<bool> automatic_{false};
};

}  // namespace quillmere
