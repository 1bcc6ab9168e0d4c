#pragma once

#include <memory>
#include <string>

#include "App/Desktop/DisplayLink.h"

namespace quillmere {

class DesktopSession;

// How the desktop window is made: its first content size, its smallest size
// and the name its frame is saved under. Centred unless a saved frame wins.
struct DesktopWindowSpec {
    int width = 1100;
    int height = 720;
    int minimumWidth = 720;
    int minimumHeight = 480;
    std::string autosaveName = "DesktopWindow";

    bool operator==(const DesktopWindowSpec&) const = default;
};

// What the window tells its controller. Main thread only.
class DesktopWindowEvents {
public:
    virtual ~DesktopWindowEvents() = default;
    // Shown, hidden, minimised, restored, exposed or covered.
    virtual void windowVisibilityChanged() = 0;
    // The user (or the app at quit) closes the window; the window object stays.
    virtual void windowWillClose() = 0;
};

// The one desktop window, as the controller drives it; the toolkit's window
// implements it. Main thread only.
class DesktopWindowHost {
public:
    virtual ~DesktopWindowHost() = default;

    virtual void setTitle(const std::string& title) = 0;
    // Hosts the root view of `session` without moving or resizing the window.
    virtual void installContent(std::shared_ptr<DesktopSession> session) = 0;
    // Drops the root view and its pages; the window stays.
    virtual void removeContent() = 0;
    // The installed content's display, for the session's frame clock.
    virtual DisplayLinkSource& displayLinkSource() = 0;
    // Shows the window, in front and focused (a compositor may refuse focus).
    virtual void bringToFront() = 0;

    // The three facts that make the window visible to the user.
    virtual bool isShown() const = 0;
    virtual bool isMinimized() const = 0;
    // Whether the compositor draws it at all; where coverage cannot be
    // observed this stays true while shown.
    virtual bool isExposed() const = 0;
};

// Makes the window on first use.
class DesktopWindowFactory {
public:
    virtual ~DesktopWindowFactory() = default;
    virtual std::unique_ptr<DesktopWindowHost> makeWindow(const DesktopWindowSpec& spec,
                                                          std::weak_ptr<DesktopWindowEvents> events) = 0;
};

}  // namespace quillmere
