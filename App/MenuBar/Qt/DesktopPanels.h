#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace quillmere {

// Where the panels stand on an X screen, in X pixels and root coordinates.
//
// A panel is a window that calls itself a dock (_NET_WM_WINDOW_TYPE_DOCK),
// as every X panel does. A window manager keeps it in a frame of its own
// (xfwm4, openbox and kwin do), or in a frame inside another, so a panel is
// seldom a child of the root, and its position relative to its parent is
// no place on the screen: every place here is asked of the X server in root
// coordinates. Each call makes a few round trips to the app's own X server,
// its requests sent together.
namespace x11_panels {

using Window = std::uint32_t;

struct Dock {
    Window window = 0;
    QRect rect;
};

// The viewable docks: with a window manager running, those of the windows
// it manages (_NET_CLIENT_LIST, its first 4,096 entries); with none, the
// root's children.
std::vector<Dock> docks(xcb_connection_t* connection, Window root);

// The dock a click at `point` came from: the window shown there, or one of
// the windows inside it down to the panel, when it is a dock. None when the
// window there is no dock (a tray's own popup, the desktop).
std::optional<Dock> dockAt(xcb_connection_t* connection, Window root, QPoint point);

// Where `window` stands while it is viewable; none once it is gone or
// unmapped.
std::optional<QRect> placeOf(xcb_connection_t* connection, Window root, Window window);

}  // namespace x11_panels

// The panels of the app's desktop, in desktop pixels, and word of their
// changes. On X11 they are the docks above, the one a click came from first;
// there are none elsewhere (a Wayland compositor shows no X client its
// panels). The changes are heard from the X events of the windows that
// matter: the window manager's list of windows, and each panel reported, as
// it moves, resizes, comes, goes or passes into another frame.
class DesktopPanels final : public QAbstractNativeEventFilter {
public:
    // `changed` is called, from the event loop, on each such change; it may
    // ask for the panels again.
    explicit DesktopPanels(std::function<void()> changed);
    ~DesktopPanels() override;
    DesktopPanels(const DesktopPanels&) = delete;
    DesktopPanels& operator=(const DesktopPanels&) = delete;

    // Remembers the panel under the click at `point` (desktop pixels), as the
    // panel to stand beside while it is shown; none forgets it.
    void clickedAt(std::optional<QPoint> point);
    // The panels now: the clicked one first, while it is viewable, then
    // every other dock. Calls `changed` on their later changes.
    std::vector<QRect> panels();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QRect inDesktopPixels(const QRect& rect) const;
    void watch(x11_panels::Window window);

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    x11_panels::Window root_ = 0;
    std::uint32_t clientListAtom_ = 0;
    std::optional<x11_panels::Window> clicked_;
    std::vector<x11_panels::Window> watched_;
};

// Whether the app's X server is Xwayland, on a Wayland desktop: there an X
// client sees the pointer only while it is over one of its own windows, and
// the panels are no X windows at all.
bool onXwayland();

}  // namespace quillmere
