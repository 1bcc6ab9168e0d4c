#include "App/MenuBar/Qt/DesktopPanels.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "App/MenuBar/Qt/X11Connection.h"

namespace quillmere {

namespace {

// How deep a panel may sit in the frames around it: kwin and xfwm4 put a
// client in a wrapper inside the frame.
constexpr int deepestFrame = 4;

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name,
                                 bool onlyIfExists) {
    return xcb_intern_atom(connection, onlyIfExists ? 1 : 0,
                           static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The atoms a dock is known by; none when no program ever named a window's
// type on this server, so no window has one.
struct DockAtoms {
    xcb_atom_t type = XCB_ATOM_NONE;
    xcb_atom_t dock = XCB_ATOM_NONE;
    bool known() const { return type != XCB_ATOM_NONE && dock != XCB_ATOM_NONE; }
};

DockAtoms dockAtoms(xcb_connection_t* connection) {
    const xcb_intern_atom_cookie_t type = askAtom(connection, "_NET_WM_WINDOW_TYPE", true);
    const xcb_intern_atom_cookie_t dock = askAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK", true);
    return {atomOf(connection, type), atomOf(connection, dock)};
}

xcb_get_property_cookie_t askType(xcb_connection_t* connection, xcb_window_t window,
                                  const DockAtoms& atoms) {
    return xcb_get_property(connection, 0, window, atoms.type, XCB_ATOM_ATOM, 0, 16);
}

bool isDock(xcb_connection_t* connection, xcb_get_property_cookie_t typeCookie,
            const DockAtoms& atoms) {
    const XcbReply<xcb_get_property_reply_t> type(
        xcb_get_property_reply(connection, typeCookie, nullptr));
    if (!type || type->type != XCB_ATOM_ATOM || type->format != 32) {
        return false;
    }
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
    const int count = xcb_get_property_value_length(type.get()) / 4;
    return std::find(values, values + count, atoms.dock) != values + count;
}

// The windows a WINDOW-typed property of `window` names: its first 4,096,
// which is more than a desktop's client list holds. Of a longer list the rest
// is left out, and a dock named there is not found among the docks (the one a
// click came from still is, by dockAt).
std::vector<xcb_window_t> windowsIn(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Whether a window manager runs: the window named by the root's
// _NET_SUPPORTING_WM_CHECK names itself too, as long as the manager lives.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check) {
    if (check == XCB_ATOM_NONE) {
        return false;
    }
    const std::vector<xcb_window_t> named = windowsIn(connection, root, check);
    if (named.empty()) {
        return false;
    }
    const std::vector<xcb_window_t> itself = windowsIn(connection, named.front(), check);
    return !itself.empty() && itself.front() == named.front();
}

// The requests that tell where a window stands, sent together.
struct PlaceCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

PlaceCookies askPlace(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    return {xcb_get_window_attributes(connection, window), xcb_get_geometry(connection, window),
            xcb_translate_coordinates(connection, window, root, 0, 0)};
}

std::optional<QRect> placeFrom(xcb_connection_t* connection, const PlaceCookies& cookies) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, cookies.attributes, nullptr));
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, cookies.geometry, nullptr));
    // Where the window's origin is on the root, whatever frames it sits in
    // and whenever it passed into them: its own x and y are its parent's.
    const XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, cookies.origin, nullptr));
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

xcb_window_t firstRoot(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace

namespace x11_panels {

std::vector<Dock> docks(xcb_connection_t* connection, Window root) {
    const xcb_intern_atom_cookie_t checkCookie =
        askAtom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    const xcb_intern_atom_cookie_t clientListCookie = askAtom(connection, "_NET_CLIENT_LIST", true);
    const DockAtoms atoms = dockAtoms(connection);
    const xcb_atom_t check = atomOf(connection, checkCookie);
    const xcb_atom_t clientList = atomOf(connection, clientListCookie);
    if (!atoms.known()) {
        return {};
    }
    // Under a window manager the root's children are its frames, which have
    // no type; it lists the windows it keeps in them.
    std::vector<xcb_window_t> candidates;
    if (clientList != XCB_ATOM_NONE && windowManagerRuns(connection, root, check)) {
        candidates = windowsIn(connection, root, clientList);
    } else {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    std::vector<xcb_get_property_cookie_t> types;
    types.reserve(candidates.size());
    for (const xcb_window_t window : candidates) {
        types.push_back(askType(connection, window, atoms));
    }
    std::vector<xcb_window_t> typedDock;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (isDock(connection, types[i], atoms)) {
            typedDock.push_back(candidates[i]);
        }
    }
    std::vector<PlaceCookies> places;
    places.reserve(typedDock.size());
    for (const xcb_window_t window : typedDock) {
        places.push_back(askPlace(connection, root, window));
    }
    std::vector<Dock> found;
    for (std::size_t i = 0; i < typedDock.size(); ++i) {
        if (const std::optional<QRect> rect = placeFrom(connection, places[i])) {
            found.push_back({typedDock[i], *rect});
        }
    }
    return found;
}

std::optional<Dock> dockAt(xcb_connection_t* connection, Window root, QPoint point) {
    const DockAtoms atoms = dockAtoms(connection);
    if (!atoms.known()) {
        return std::nullopt;
    }
    // From the root down through the windows that hold the point: the frame
    // shown there, the wrappers inside it, the client.
    xcb_window_t parent = root;
    for (int depth = 0; depth < deepestFrame; ++depth) {
        const XcbReply<xcb_translate_coordinates_reply_t> there(xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, root, parent,
                                      static_cast<std::int16_t>(point.x()),
                                      static_cast<std::int16_t>(point.y())),
            nullptr));
        if (!there || there->child == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        const xcb_window_t window = there->child;
        const xcb_get_property_cookie_t type = askType(connection, window, atoms);
        const PlaceCookies place = askPlace(connection, root, window);
        const bool dock = isDock(connection, type, atoms);
        const std::optional<QRect> rect = placeFrom(connection, place);
        if (dock && rect) {
            return Dock{window, *rect};
        }
        parent = window;
    }
    return std::nullopt;
}

std::optional<QRect> placeOf(xcb_connection_t* connection, Window root, Window window) {
    return placeFrom(connection, askPlace(connection, root, window));
}

}  // namespace x11_panels

DesktopPanels::DesktopPanels(std::function<void()> changed)
    : changed_(std::move(changed)), connection_(appX11Connection()) {
    if (connection_ == nullptr) {
        return;
    }
    root_ = firstRoot(connection_);
    // Named now, so that the list is heard of even when the window manager
    // comes later.
    clientListAtom_ = atomOf(connection_, askAtom(connection_, "_NET_CLIENT_LIST", false));
    // Qt already hears the root's property changes: the filter sees them.
    qApp->installNativeEventFilter(this);
}

DesktopPanels::~DesktopPanels() {
    if (connection_ != nullptr && qApp != nullptr) {
        qApp->removeNativeEventFilter(this);
    }
}

QRect DesktopPanels::inDesktopPixels(const QRect& rect) const {
    // Desktop pixels are the X screen's divided by the app's scale.
    const qreal scale = qApp->devicePixelRatio();
    return {static_cast<int>(rect.x() / scale), static_cast<int>(rect.y() / scale),
            static_cast<int>(rect.width() / scale), static_cast<int>(rect.height() / scale)};
}

void DesktopPanels::clickedAt(std::optional<QPoint> point) {
    clicked_.reset();
    if (connection_ == nullptr || root_ == 0 || !point) {
        return;
    }
    const qreal scale = qApp->devicePixelRatio();
    const QPoint inX(static_cast<int>(point->x() * scale), static_cast<int>(point->y() * scale));
    if (const std::optional<x11_panels::Dock> dock = x11_panels::dockAt(connection_, root_, inX)) {
        clicked_ = dock->window;
    }
}

std::vector<QRect> DesktopPanels::panels() {
    if (connection_ == nullptr || root_ == 0) {
        return {};
    }
    std::vector<QRect> found;
    if (clicked_) {
        if (const std::optional<QRect> rect = x11_panels::placeOf(connection_, root_, *clicked_)) {
            found.push_back(inDesktopPixels(*rect));
        }
        watch(*clicked_);
    }
    for (const x11_panels::Dock& dock : x11_panels::docks(connection_, root_)) {
        if (dock.window != clicked_) {
            found.push_back(inDesktopPixels(dock.rect));
            watch(dock.window);
        }
    }
    xcb_flush(connection_);
    return found;
}

void DesktopPanels::watch(x11_panels::Window window) {
    if (std::find(watched_.begin(), watched_.end(), window) != watched_.end()) {
        return;
    }
    watched_.push_back(window);
    // The app's own interest in someone else's window: it hears the window
    // move, resize, map, unmap, pass into a frame and go. A window manager
    // tells a client it moved with its frame by a ConfigureNotify too.
    listenTo(connection_, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

bool DesktopPanels::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto of = [this](xcb_window_t window) {
        return std::find(watched_.begin(), watched_.end(), window) != watched_.end();
    };
    bool change = false;
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            change = property->window == root_ && property->atom == clientListAtom_;
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            change = of(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            change = of(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            break;
        case XCB_UNMAP_NOTIFY:
            change = of(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY:
            change = of(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone =
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            change = of(gone);
            watched_.erase(std::remove(watched_.begin(), watched_.end(), gone), watched_.end());
            if (clicked_ == gone) {
                clicked_.reset();
            }
            break;
        }
        default:
            break;
    }
    if (change && changed_) {
        changed_();
    }
    return false;  // Qt handles every event as before
}

bool onXwayland() {
    // Xwayland names its outputs XWAYLAND0, XWAYLAND1…, whatever the
    // compositor calls them.
    if (qApp == nullptr || appX11Connection() == nullptr) {
        return false;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

}  // namespace quillmere
