#pragma once

#include <memory>

#include "App/MenuBar/StatusBarHost.h"

namespace quillmere {

// The tray of this desktop session: StatusNotifierItems when a watcher is on
// the session bus; else an XEmbed tray when one is there; else still
// StatusNotifierItems, which register as soon as a panel with a watcher
// starts (a panel that comes up after us at login). In that last case no
// item shows until then, which is logged once.
std::unique_ptr<StatusBarHost> makeDesktopTray(bool darkAppearance);

// Whether the session has a tray now: a StatusNotifierItem watcher on the
// session bus or an XEmbed tray. Without either, no item shows.
bool sessionHasTray();

}  // namespace quillmere
