#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/MenuBar/ItemGeometry.h"
#include "App/MenuBar/TrayMenu.h"
#include "App/Models/ItemContent.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/RendererSpec.h"

namespace quillmere {

// A point on the screen in global logical pixels: where the user clicked an
// item, so its popover opens there.
struct ScreenPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// How the user clicked an item. Hosts that cannot see modifiers (a
// StatusNotifierItem host) report the button alone.
enum class StatusItemButton {
    primary,    // left click, Activate
    secondary,  // right click, ContextMenu
    middle,     // middle click, SecondaryActivate
};

struct StatusItemClick {
    StatusItemButton button = StatusItemButton::primary;
    bool control = false;
    bool option = false;  // Alt
    // Where the click happened, when the host knows.
    std::optional<ScreenPoint> anchor;

    friend bool operator==(const StatusItemClick&, const StatusItemClick&) = default;
};

// One item in the desktop's tray: the counterpart of a status item. The
// status item controller drives it and nothing else; a D-Bus
// StatusNotifierItem, a QSystemTrayIcon and the tests' fake implement it.
//
// The host owns the drawing: it makes its renderer from the RendererSpec and style it
// is given (the width depends on fonts only it can measure) and draws every
// content it is handed, in whatever presentation suits its tray.
//
// Main thread only.
class StatusItemHost {
public:
    // What the host reports back. The host holds the receiver weakly, so a
    // report after the controller is gone goes nowhere.
    class Events {
    public:
        virtual ~Events() = default;
        // The user clicked the item.
        virtual void clicked(const StatusItemClick& click) = 0;
        // The item's visibility changed, whether the controller or the user
        // (or the tray) changed it; `visible` is the new value.
        virtual void visibilityChanged(bool visible) = 0;
        // The panel's appearance changed: redraw with the new ink.
        virtual void appearanceChanged() = 0;
        // A tray took the visible item in, or let it go (isShown).
        virtual void shownChanged() {}
        // The quick menu as it should read now, asked for each time the host
        // is about to show or export it. `optionHeld` is whether Alt is held.
        virtual TrayMenu menu(bool optionHeld) = 0;
        // The accessibility actions "Open in Window" and "Show Menu"; each
        // returns whether it could act.
        virtual bool openWindowAction() = 0;
        virtual bool showMenuAction() = 0;
    };

    virtual ~StatusItemHost() = default;

    virtual void setEvents(std::weak_ptr<Events> events) = 0;

    // False for an item the tray could not give a drawing surface; such an
    // item is never drawn and takes no clicks.
    virtual bool hasButton() const = 0;

    // Makes the renderer for a style; `rendererWidth` is its image width in
    // points from then on.
    virtual void setRenderer(const RendererSpec& spec, ItemStyle style) = 0;
    virtual double rendererWidth() const = 0;

    // The item's length in points (image width plus padding).
    virtual void setLength(double length) = 0;
    virtual double length() const = 0;

    // The name under which the tray remembers the item (its id).
    virtual void setAutosaveName(const std::string& name) = 0;
    // Whether the user may remove the item from the tray.
    virtual void setRemovalAllowed(bool allowed) = 0;

    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Whether a tray shows the item now. A visible item may wait for a tray
    // to take it in (at login no panel may run yet), or lose it (the panel
    // quit); where the tray does not say, a visible item is shown.
    virtual bool isShown() const { return isVisible(); }

    // Draws the content with the current renderer and shows it.
    virtual void draw(const ItemContent& content) = 0;
    virtual void setAccessibilityLabel(const std::string& label) = 0;
    // The item's name with its state but without its value ("CPU", "CPU
    // paused"), for hosts that show the value as text of its own and read it
    // from there. By default the accessibility label says it all.
    virtual void setAccessibilityName(const std::string& name) { (void)name; }

    // The item's popover opened or closed. A tray that shows tool tips below
    // the panel is kept from showing one over the open popover: this item's,
    // or that of another item the pointer rests on.
    virtual void setPopoverShown(bool shown) { (void)shown; }

    // Shows `menu` under the item now, and returns once it closed (or at
    // once, for hosts whose tray shows menus itself).
    virtual void showMenu(const TrayMenu& menu) = 0;
    // The quick menu's content may have changed: a host that exports it ahead
    // of time asks Events::menu again.
    virtual void menuChanged() = 0;

    // Takes the item out of the tray for good.
    virtual void remove() = 0;

    // Where the item is on screen. Most trays do not say (a
    // StatusNotifierItem host shows items where it likes), so by default
    // nothing is known and the item cannot be judged.
    virtual ItemGeometry measure() const { return {}; }
};

}  // namespace quillmere
