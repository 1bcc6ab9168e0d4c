#pragma once

namespace quillmere {

enum class LoginItemStatus {
    enabled,
    disabled,
    // Registered, but the user has not allowed it yet. The autostart entry
    // never needs approval; the state is kept for the views that show it.
    requiresApproval,
};

// The app's own registration to start at login.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    // The state as the system holds it now; never cached.
    virtual LoginItemStatus status() const = 0;
    // Registers (true) or unregisters (false); throws the system's error.
    virtual void setEnabled(bool enabled) = 0;
    // Shows the user where login items are kept.
    virtual void openSystemSettings() = 0;
};

}  // namespace quillmere
