/*
 * Gives GNOME Shell's tray a key window and other hosts a popup.
 */
#include "App/MenuBar/PopoverWindowKind.h"

namespace quillmere {

PopoverWindowKind popoverWindowKindFor(TrayHost host) {
    return host == TrayHost::gnomeShell ? PopoverWindowKind::keyWindow : PopoverWindowKind::popup;
}

}  // namespace quillmere
