#pragma once

#include <QIcon>

namespace quillmere {

// The app's own icon (packaging/linux/com.kestrova.quillmere.svg, the one the
// desktop entry names), drawn at the sizes window managers and task bars ask
// for. Set on the application, it gives every window its icon
// (_NET_WM_ICON on X11). Main thread only.
QIcon applicationIcon();

}  // namespace quillmere
