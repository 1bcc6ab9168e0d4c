#pragma once

namespace quillmere {

// What the desktop window tells the app's activation policy: its window
// opened (the app shows in the taskbar and comes forward) or closed.
class DockPresence {
public:
    virtual ~DockPresence() = default;
    virtual void windowOpened() = 0;
    virtual void windowClosed() = 0;
};

}  // namespace quillmere
