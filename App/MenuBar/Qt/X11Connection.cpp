/*
 * Finds the app's xcb connection and widens its event selection on a window by reading the present
 * mask and writing it back with the new bits.
 */
#include "App/MenuBar/Qt/X11Connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <xcb/xcb.h>

namespace quillmere {

xcb_connection_t* appX11Connection() {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

void listenTo(xcb_connection_t* connection, std::uint32_t window, std::uint32_t events) {
    // Blocks until the server answers; a window that no longer exists gives no reply.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) {
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // xcb only buffers the request, so without a flush it could stay unsent.
    xcb_flush(connection);
}

}  // namespace quillmere
