#include "App/MenuBar/PopoverWindowKind.h"

namespace quillmere {

PopoverWindowKind popoverWindowKindFor(const SessionDescription& session) {
    return session.trayHost() == TrayHost::gnomeShell ? PopoverWindowKind::keyWindow
                                                      : PopoverWindowKind::popup;
}

}  // namespace quillmere
