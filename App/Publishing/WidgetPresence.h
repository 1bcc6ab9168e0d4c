#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "App/Foundation/SystemEvents.h"

namespace quillmere {

// Whether any of the app's widgets is placed, and the request that makes
// every widget read the snapshot file again. Main thread only.
class WidgetPresence {
public:
    virtual ~WidgetPresence() = default;

    // Calls `done` once, on the main thread: yes, no, or nothing when the
    // question cannot be answered now.
    virtual void hasWidgets(std::function<void(std::optional<bool>)> done) = 0;
    virtual void reloadAllTimelines() = 0;

    // Calls `changed` on the main thread whenever the answer of hasWidgets
    // may have changed (a widget placed or removed), until the returned
    // observation is destroyed. Nothing when this presence cannot tell; it is
    // then asked only at the writer's own times.
    virtual std::unique_ptr<SystemEvents::Observation> observeChanges(
        std::function<void()> changed) {
        (void)changed;
        return nullptr;
    }
};

}  // namespace quillmere
