#pragma once

#include <functional>
#include <optional>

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
};

}  // namespace quillmere
