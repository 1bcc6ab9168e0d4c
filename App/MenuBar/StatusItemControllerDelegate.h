#pragma once

#include "App/MenuBar/TrayMenu.h"

namespace quillmere {

class StatusItemController;

// What a status item asks of its owner, the status bar controller. Main
// thread only.
class StatusItemControllerDelegate {
public:
    virtual ~StatusItemControllerDelegate() = default;
    // The quick menu to show under the item, built afresh.
    virtual TrayMenu menu(StatusItemController& item) = 0;
    // Called each time a quick menu is about to open, with whether Alt is held.
    virtual void menuNeedsUpdate(TrayMenu& menu, bool optionHeld) = 0;
    // Open the desktop window on the item's module (CPU for the compact item).
    virtual void openWindow(StatusItemController& item) = 0;
    // The user took the item out of the tray.
    virtual void itemRemovedByUser(StatusItemController& item) = 0;
};

}  // namespace quillmere
