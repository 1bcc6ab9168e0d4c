#include "App/MenuBar/Qt/X11Connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

namespace quillmere {

xcb_connection_t* appX11Connection() {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace quillmere
