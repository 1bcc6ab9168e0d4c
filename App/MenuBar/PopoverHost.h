#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

// A point on the desktop in logical pixels, where the user clicked a status
// item: the tray host's activation point, or the pointer when the host gives
// none.
struct PopoverAnchor {
    double x = 0;
    double y = 0;

    friend bool operator==(const PopoverAnchor&, const PopoverAnchor&) = default;
};

// What a popover shows. The logic layer only passes it from the content
// factory to the host; the host's own implementation knows the concrete kind
// (a widget tree in the Qt host).
class PopoverContent {
public:
    virtual ~PopoverContent() = default;
};

using PopoverContentPtr = std::unique_ptr<PopoverContent>;

// A key pressed while a popover's key monitor is installed.
struct PopoverKeyEvent {
    bool isEscape = false;
    // Whether the popover's own window received the key.
    bool inPopover = false;
};

// The window a status item's popover lives in: a frameless window next to the
// status item. Where the window system closes it on an outside click (a popup
// that grabs the pointer), the host reports the closing; where it cannot (a
// window that takes the keyboard like any other), the host reports that the
// window lost the keyboard, and the controller closes it. The popover
// controller owns one host per item, made on first use and reused for every
// later showing.
//
// Calls into the controller go through `Events`, set once by the controller;
// they hold it weakly. A host reports every showing and every closing,
// whoever caused it (the controller, an outside click, the window system),
// exactly once each: willShow before the window appears, didClose after it is
// gone.
//
// Main thread only.
class PopoverHost {
public:
    struct Events {
        std::function<void()> willShow;
        std::function<void()> didClose;
        // The shown window lost the keyboard to another window or to the
        // desktop's own surfaces (a click or a key elsewhere).
        std::function<void()> didResignKey;
    };

    // Returns whether the key was handled; a handled key is not delivered on.
    using KeyHandler = std::function<bool(PopoverKeyEvent)>;

    virtual ~PopoverHost() = default;

    virtual void setEvents(Events events) = 0;

    // Whether showing and closing animate; hosts that cannot animate keep the
    // flag and ignore it.
    virtual void setAnimates(bool animates) = 0;
    virtual bool animates() const = 0;

    // The content of the next showing; null drops the current content.
    virtual void setContent(PopoverContentPtr content) = 0;
    virtual bool hasContent() const = 0;

    // Brings the application forward so the popover takes the keyboard.
    virtual void activateApplication() = 0;

    // Shows the content next to the anchor, opening away from the panel; with
    // no anchor (nobody knows where the click was), at the end of the panel
    // where the tray stands (PopoverPlacement::trayEnd).
    virtual void show(std::optional<PopoverAnchor> anchor) = 0;
    // Closes the popover when it is shown; nothing otherwise.
    virtual void performClose() = 0;
    virtual bool isShown() const = 0;
    // Whether the popover closed a moment ago on a press outside it that went
    // on to what it was aimed at: when that was the popover's own item, the
    // activation the tray then sends must not open it again.
    virtual bool closedByAClickJustNow() const = 0;

    // At most one key monitor; installing replaces the previous one.
    virtual void installKeyMonitor(KeyHandler handler) = 0;
    virtual void removeKeyMonitor() = 0;
};

using PopoverHostPtr = std::unique_ptr<PopoverHost>;

}  // namespace quillmere
