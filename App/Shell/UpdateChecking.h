#pragma once

#include <optional>
#include <string>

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
};

}  // namespace quillmere
