#pragma once

#include <functional>
#include <string>

#include "App/Shell/UpdateFeed.h"

namespace quillmere {

// What the updater puts in front of the user. Nothing here installs or runs
// anything: a found release is offered as its page, which the user may open.
// The app's presenter is on Qt Widgets; tests record the calls.
class UpdatePresenting {
public:
    virtual ~UpdatePresenting() = default;
    // Whether the app has the user's focus now.
    virtual bool appIsActive() const = 0;
    // Brings the app forward (a check the user asked for).
    virtual void activateApp() = 0;
    // Offers `release`; `dismissed` runs once when the user has dealt with it
    // (opened its page or closed the offer).
    virtual void showUpdate(const UpdateRelease& release, const std::string& currentVersion,
                            std::function<void()> dismissed) = 0;
    virtual void showUpToDate(const std::string& currentVersion) = 0;
    virtual void showFailure(const std::string& sentence) = 0;
};

}  // namespace quillmere
