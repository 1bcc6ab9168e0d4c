#pragma once

#include <functional>
#include <memory>

#include "App/Foundation/ObserverToken.h"

namespace quillmere {

// What can change which status items fit in the panel.
enum class MenuBarEvent {
    screenParametersChanged,  // screens added, removed or resized
    windowOcclusionChanged,   // a window of ours was covered or uncovered
    applicationActivated,     // another application came to the front
    screensDidWake,
    sessionDidBecomeActive,
    screenUnlocked,
    screenSaverDidStart,
    screenSaverDidStop,
};

// Where those events come from: screens from the toolkit, sleep, lock and
// session from logind, the screen saver from its D-Bus service. Main thread
// only.
class MenuBarEventSource {
public:
    virtual ~MenuBarEventSource() = default;

    // Calls `handler` for every event while `owner` lives, until the token
    // is cancelled.
    virtual ObserverToken observe(std::weak_ptr<const void> owner,
                                  std::function<void(MenuBarEvent)> handler) = 0;
};

}  // namespace quillmere
