#pragma once

#include <QRect>

#include <vector>

namespace quillmere {

// The panels standing on the desktop now, in desktop pixels: on X11 the
// mapped windows that call themselves docks (_NET_WM_WINDOW_TYPE_DOCK), as
// every X panel does, whether or not a window manager runs. None elsewhere
// (a Wayland compositor shows no X client its panels).
std::vector<QRect> desktopPanels();

// Whether the app's X server is Xwayland, on a Wayland desktop: there an X
// client sees the pointer only while it is over one of its own windows, and
// the panels are no X windows at all.
bool onXwayland();

}  // namespace quillmere
