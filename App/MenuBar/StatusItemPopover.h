#pragma once

#include <optional>

#include "App/MenuBar/StatusItemHost.h"

namespace quillmere {

// What a status item needs of its popover: open or close it at a click, and
// close it (releasing its leases) when the item hides or stops. The popover
// controller provides it. Main thread only.
class StatusItemPopover {
public:
    virtual ~StatusItemPopover() = default;
    // Opens the popover at `anchor` (the click, when the tray tells it), or
    // closes it when it is shown.
    virtual void toggle(std::optional<ScreenPoint> anchor) = 0;
    // Closes it when shown; its leases end at once.
    virtual void close() = 0;
};

}  // namespace quillmere
