#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/MenuBar/StatusItemPresentation.h"

namespace quillmere {

// What a status item is called, given to the tray when the item is made.
struct StatusItemIdentity {
    std::string id;     // "cpu", ..., "compact"
    std::string title;  // "CPU", ..., "Compact"
};

// The tray that items are added to: the counterpart of the system status bar.
// Main thread only.
class StatusBarHost {
public:
    virtual ~StatusBarHost() = default;

    // A new item, visible, placed right of the items added before it. The
    // caller gives it a renderer and a length before anything is drawn.
    virtual std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) = 0;

    // The panel's look changed: a tray whose pictures are drawn in the
    // panel's ink redraws every item it holds in the new one.
    virtual void setPanelInk(const PanelInk& /*ink*/) {}

    // The side, in pixels, of the square cell the tray draws every item in,
    // where the tray says it (xfce4-panel's settings); none where it does
    // not. A tray of square pictures then draws them for that cell alone.
    virtual void setTrayCellSide(std::optional<int> /*side*/) {}

    // The app switched between light and dark: a tray that is handed the
    // items' menus with symbols in the app's ink hands them over again.
    virtual void setDarkAppearance(bool /*dark*/) {}

    // At quit, after every item was removed: returns once the items have
    // left the tray, turning the event loop meanwhile where a tray may still
    // read an item (a bounded wait, well under half a second).
    virtual void finishLeaving() {}

    // How the tray shows its items, so a preview can draw what it will show.
    virtual StatusItemPresentation presentation() const { return StatusItemPresentation::wide; }
};

}  // namespace quillmere
