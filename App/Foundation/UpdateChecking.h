#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "App/Foundation/ObserverToken.h"
#include "App/Foundation/WeakObserver.h"

namespace quillmere {

// The updater as the menu bar, the settings page and the palette see it:
// whether a check can start now, whether checks run on their own, when the
// last one finished, the version found, and the check the user asks for.
// Only a build with an update configuration has one. Main thread only.
class UpdateChecking {
public:
    using Date = std::chrono::system_clock::time_point;

    virtual ~UpdateChecking() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    // When the last check finished; none before the first.
    virtual std::optional<Date> lastCheck() const = 0;
    // The display version of an update found, if any.
    virtual std::optional<std::string> availableVersion() const = 0;
    // Brings the app forward and checks at the user's request.
    virtual void checkForUpdates() = 0;
    // Tells the observer after any of the values above changed.
    virtual ObserverToken observe(WeakObserver observer) = 0;
};

}  // namespace quillmere
