#include "App/MenuBar/Qt/DesktopPanels.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillmere {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool isDock(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t typeAtom,
            xcb_atom_t dockAtom) {
    const ReplyPtr<xcb_get_property_reply_t> type(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, typeAtom, XCB_ATOM_ATOM, 0, 16),
        nullptr));
    if (!type || type->type != XCB_ATOM_ATOM) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
    const int count = xcb_get_property_value_length(type.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == dockAtom) {
            return true;
        }
    }
    return false;
}

xcb_connection_t* x11Connection() {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

bool onXwayland() {
    // Xwayland names its outputs XWAYLAND0, XWAYLAND1…, whatever the
    // compositor calls them.
    if (qApp == nullptr || x11Connection() == nullptr) {
        return false;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

std::vector<QRect> desktopPanels() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return {};
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) {
        return {};
    }
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t typeAtom = atomNamed(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockAtom = atomNamed(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    if (typeAtom == XCB_ATOM_NONE || dockAtom == XCB_ATOM_NONE) {
        return {};  // nobody ever named a window's type
    }
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return {};
    }
    std::vector<QRect> panels;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = children[i];
        const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            !isDock(connection, window, typeAtom, dockAtom)) {
            continue;
        }
        const ReplyPtr<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!geometry) {
            continue;
        }
        // Desktop pixels are the X screen's divided by the app's scale.
        const qreal scale = qApp->devicePixelRatio();
        panels.emplace_back(
            static_cast<int>(geometry->x / scale), static_cast<int>(geometry->y / scale),
            static_cast<int>(geometry->width / scale), static_cast<int>(geometry->height / scale));
    }
    return panels;
}

}  // namespace quillmere
