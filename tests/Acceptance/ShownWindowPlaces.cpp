/*
 * Follows the top-level windows of an X display over its own connection and collects the
 * rectangles at which windows of one WM_CLASS were on screen. The constructor subscribes to events
 * on the root window; they then queue up until seen() drains them through read(). Geometry is kept
 * for each window reported, but only a mapped window marked as the program's, or the frame around
 * one, adds to the result. The list grows across calls, so each seen() returns the whole history
 * so far.
 */
#include "tests/Acceptance/ShownWindowPlaces.h"

#include <QByteArrayList>

#include <cstdlib>

namespace quillmere::acceptance {

ShownWindowPlaces::ShownWindowPlaces(const QString& display, QByteArray windowClass)
    : windowClass_(std::move(windowClass)) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, and that too must be released. connection_ is
    // assigned only on success, which seen() and the destructor test for.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Substructure events cover the root's direct children only, hence the separate search for a
    // client's frame. The flush sends the request now; windows mapped before it takes effect raise
    // no map event.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
}

ShownWindowPlaces::~ShownWindowPlaces() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

std::vector<QRect> ShownWindowPlaces::seen() {
    if (connection_ == nullptr) {
        return {};
    }
    // What reached the server before now, asked for by a round trip.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Events precede the reply on the wire, so they are already queued and polling without
    // blocking finds them.
    read();
    return seen_;
}

void ShownWindowPlaces::read() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events sent by another client; masking it lets both kinds match.
        switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
                last_[create->window] = QRect(create->x, create->y, create->width, create->height);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                last_[configure->window] =
                    QRect(configure->x, configure->y, configure->width, configure->height);
                // Geometry set before mapping is only stored; the map event notes it.
                if (mapped_.count(configure->window) != 0) {
                    note(configure->window);
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                mapped_.insert(window);
                if (ours_.count(window) == 0 && ofTheClass(window)) {
                    ours_.insert(window);  // a window no manager framed
                }
                note(window);
                break;
            }
            case XCB_UNMAP_NOTIFY:
                mapped_.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                break;
            case XCB_REPARENT_NOTIFY: {
                // A window of the program's leaves the screen's top level for
                // the frame the window manager made for it.
                const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                // Nothing is noted here: the frame's place is recorded at its next map, or
                // configure while mapped.
                if (reparent->parent != root_ && ofTheClass(reparent->window)) {
                    ours_.insert(topLevelOf(reparent->parent));
                }
                break;
            }
            default:
                break;
        }
        std::free(event);
    }
}

void ShownWindowPlaces::note(xcb_window_t window) {
    // Both sides must exceed 100, so 100x300 is dropped and 101x101 kept. Repeated rectangles are
    // kept too.
    const auto place = last_.find(window);
    if (ours_.count(window) != 0 && place != last_.end() && place->second.width() > 100 &&
        place->second.height() > 100) {
        seen_.push_back(place->second);
    }
}

// Matches instance or class exactly. A window already destroyed gives no reply and counts as
// foreign.
bool ShownWindowPlaces::ofTheClass(xcb_window_t window) {
    // WM_CLASS: the instance, then the class, each ended by a zero.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr);
    if (reply == nullptr) {
        return false;
    }
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value.split('\0').contains(windowClass_);
}

// Climbs until the parent is the root: for a client inside a holder inside a frame, the holder
// leads to the frame. A failed query or eight steps end the climb at the window reached.
xcb_window_t ShownWindowPlaces::topLevelOf(xcb_window_t window) {
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (tree == nullptr) {
            return window;
        }
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root_ || parent == XCB_NONE) {
            return window;
        }
        window = parent;
    }
    return window;
}

}  // namespace quillmere::acceptance
