/*
 * Puts dock-typed and plain windows on an X server over one XCB connection and plays a window
 * manager's part towards them: it wraps panels in frames, moves them by those frames and publishes
 * the client list and usable area on the root. Adding a panel records how far its outermost frame
 * stands from it, and moving the panel reads that back. Window and property requests go out
 * unchecked and are only flushed, so a caller that needs them carried out calls sync() afterwards.
 */
#include "tests/Acceptance/FakePanels.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace quillmere::acceptance {

FakePanels::FakePanels(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    // connection_ is set only past this check, so the destructor does not release it a second
    // time.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

FakePanels::~FakePanels() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

std::uint32_t FakePanels::atom(const char* name) {
    // Blocks until the server answers. The 0 has the name created if no client has used it yet,
    // and a failed request yields XCB_ATOM_NONE. The reply is malloc'ed by xcb, so it is freed
    // here.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const std::uint32_t atom = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The place in rect is relative to parent, not to the screen, and the window stays unmapped until
// the caller maps it.
std::uint32_t FakePanels::makeWindow(std::uint32_t parent, QRect rect) {
    const xcb_window_t window = xcb_generate_id(connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t background = screen->black_pixel;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent,
                      static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                      static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    return window;
}

FakePanels::Panel FakePanels::addPanel(QRect rect, int frames, bool zeroStrut) {
    const xcb_window_t panel = makeWindow(root_, rect);
    const std::uint32_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // Without zeroStrut the property is left off altogether, which a reader can tell from one
    // holding twelve zeros.
    if (zeroStrut) {
        const std::array<std::uint32_t, 12> none{};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, panel,
                            atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, none.size(),
                            none.data());
    }
    xcb_map_window(connection_, panel);
    // The frames around it, each a little larger than what it holds and
    // offset from it, so that the panel's place in its parent is never its
    // place on the screen.
    Panel made{panel, panel};
    xcb_window_t parent = root_;
    QPoint parentOrigin(0, 0);
    for (int level = 0; level < frames; ++level) {
        // Built from the outside in, by one pixel sideways and two up and down for each level
        // still to come. A panel at (0, 768) with two frames gets the outer one at (-2, 764) and
        // the inner one at (-1, 766) on the root; less the outer origin, the inner one is created
        // at (1, 2).
        const QRect frameOnRoot = rect.adjusted(-(frames - level), -2 * (frames - level),
                                                frames - level, 2 * (frames - level));
        const xcb_window_t frame = makeWindow(parent, frameOnRoot.translated(-parentOrigin));
        xcb_map_window(connection_, frame);
        if (level == 0) {
            made.frame = frame;
        }
        parent = frame;
        parentOrigin = frameOnRoot.topLeft();
    }
    if (frames > 0) {
        const QPoint inParent = rect.topLeft() - parentOrigin;
        xcb_reparent_window(connection_, panel, parent, static_cast<std::int16_t>(inParent.x()),
                            static_cast<std::int16_t>(inParent.y()));
        xcb_map_window(connection_, panel);
    }
    // The outermost frame's corner relative to the panel's: (-2, -4) for two frames, (0, 0) for
    // none.
    offsets_.emplace_back(made, QPoint(-frames, -2 * frames));
    xcb_flush(connection_);
    return made;
}

std::uint32_t FakePanels::addWindow(QRect rect) {
    const xcb_window_t window = makeWindow(root_, rect);
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
}

void FakePanels::movePanel(const Panel& panel, QPoint topLeft) {
    QPoint offset;
    for (const auto& [made, at] : offsets_) {
        if (made.window == panel.window) {
            offset = at;
        }
    }
    // Only the outermost window moves, and what it holds follows. With two frames, a panel sent to
    // (0, 760) has its frame put at (-2, 756); the cast keeps the low bits, which the server reads
    // as a signed coordinate.
    const std::array<std::uint32_t, 2> place{static_cast<std::uint32_t>(topLeft.x() + offset.x()),
                                             static_cast<std::uint32_t>(topLeft.y() + offset.y())};
    xcb_configure_window(connection_, panel.frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         place.data());
    if (panel.frame != panel.window) {
        // A client in a frame hears of its new place on the root from the
        // window manager alone.
        xcb_configure_notify_event_t told{};
        told.response_type = XCB_CONFIGURE_NOTIFY;
        told.event = panel.window;
        told.window = panel.window;
        told.x = static_cast<std::int16_t>(topLeft.x());
        told.y = static_cast<std::int16_t>(topLeft.y());
        xcb_send_event(connection_, 0, panel.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&told));
    }
    xcb_flush(connection_);
}

void FakePanels::listClients(const std::vector<std::uint32_t>& windows) {
    const std::uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    // The check window is made once and kept for later calls. It carries its own id as the root
    // does, since clients compare the two to tell a running window manager from a stale property.
    if (checkWindow_ == 0) {
        checkWindow_ = makeWindow(root_, QRect(-10, -10, 1, 1));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, checkWindow_, check,
                            XCB_ATOM_WINDOW, 32, 1, &checkWindow_);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, check, XCB_ATOM_WINDOW, 32,
                            1, &checkWindow_);
    }
    // Replaces the whole list, so windows from an earlier call that are not passed again drop out
    // of it.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(windows.size()),
                        windows.data());
    xcb_flush(connection_);
}

void FakePanels::setWorkArea(QRect area) {
    const std::array<std::uint32_t, 4> values{
        static_cast<std::uint32_t>(area.x()), static_cast<std::uint32_t>(area.y()),
        static_cast<std::uint32_t>(area.width()), static_cast<std::uint32_t>(area.height())};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_WORKAREA"),
                        XCB_ATOM_CARDINAL, 32, values.size(), values.data());
    xcb_flush(connection_);
}

void FakePanels::sync() {
    // The server handles a connection's requests in order, so once this answer is back the earlier
    // ones have been processed. The answer itself is of no interest.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace quillmere::acceptance
