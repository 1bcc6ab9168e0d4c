#pragma once

#include <optional>
#include <string>

#include "App/MenuBar/ObserverToken.h"
#include "App/MenuBar/WeakObserver.h"

namespace quillmere {

// The updater as the menu bar sees it: whether a check can start now, the
// version found, and the check the user asks for. Main thread only.
class UpdateChecking {
public:
    virtual ~UpdateChecking() = default;
    virtual bool canCheckForUpdates() const = 0;
    // The display version of an update found, if any.
    virtual std::optional<std::string> availableVersion() const = 0;
    // Brings the app forward and checks at the user's request.
    virtual void checkForUpdates() = 0;

    // Whether the updater checks by itself, at most once a day.
    virtual bool automaticallyChecksForUpdates() const { return false; }
    virtual void setAutomaticallyChecksForUpdates(bool) {}
    // When the last check finished, in seconds since 1970.
    virtual std::optional<double> lastCheck() const { return std::nullopt; }
    // Tells `observer` whenever any of the values above changes.
    virtual ObserverToken observe(WeakObserver) { return {}; }
};

}  // namespace quillmere
