#include "App/MenuBar/TrayBehaviour.h"

namespace quillmere {

TrayBehaviour trayBehaviourOf(TrayHost host) {
    switch (host) {
        case TrayHost::gnomeShell:
            return {TrayInsertion::prepend, false, false};
        case TrayHost::xfcePanel:
            return {TrayInsertion::prepend, true, false};
        case TrayHost::plasma:
            return {TrayInsertion::prepend, false, true};
        case TrayHost::lxqtPanel:
        case TrayHost::other:
            break;
    }
    return {TrayInsertion::append, false, false};
}

}  // namespace quillmere
