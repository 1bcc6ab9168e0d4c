#pragma once

#include <QDBusConnection>

#include <memory>

#include "App/MenuBar/SessionDescription.h"
#include "App/MenuBar/StatusBarHost.h"

namespace quillmere {

// The desktop session the app was started in: the session's variables and
// the program that owns the tray's watcher on `bus` (its process id from the
// bus daemon, its program from /proc), when there is one and it can be read.
SessionDescription readDesktopSession(const QDBusConnection& bus);

// The tray of this desktop session: StatusNotifierItems when a watcher is on
// the session bus; else an XEmbed tray when one is there; else still
// StatusNotifierItems, which register as soon as a panel with a watcher
// starts (a panel that comes up after us at login). In that last case no
// item shows until then, which is logged once, and `trayFound` is set
// false. The items are drawn and their menus written for the tray `current`
// names, which starts as the one `session` names and follows each panel
// that takes the watcher over.
std::unique_ptr<StatusBarHost> makeDesktopTray(const SessionDescription& session,
                                               const PanelInk& panelInk,
                                               std::shared_ptr<CurrentTrayHost> current,
                                               bool& trayFound);

}  // namespace quillmere
