#pragma once

// Where X shows a program's windows, from the events X sends about the
// screen's top-level windows: each place a window of the program's class
// stands at while mapped, in order. Under a window manager that frames its
// windows (KWin), the place is its frame's, on the screen, from the moment
// the frame is mapped; a window the manager leaves alone is its own frame.
// A place is what a person sees once the window manager draws it there
// without compositing, and what the compositor takes its picture from.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <map>
#include <set>
#include <vector>

namespace quillmere::acceptance {

class ShownWindowPlaces {
public:
    // Watches the screen of `display` for windows of class `windowClass`.
    ShownWindowPlaces(const QString& display, QByteArray windowClass);
    ~ShownWindowPlaces();
    ShownWindowPlaces(const ShownWindowPlaces&) = delete;
    ShownWindowPlaces& operator=(const ShownWindowPlaces&) = delete;

    bool watching() const { return connection_ != nullptr; }
    // The places noted since watching began, those larger than 100x100, up
    // to what X had reported when this was called.
    std::vector<QRect> seen();

private:
    void read();
    void note(xcb_window_t window);
    bool ofTheClass(xcb_window_t window);
    // The top-level window that holds `window` (itself when it is one).
    xcb_window_t topLevelOf(xcb_window_t window);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QByteArray windowClass_;
    std::set<xcb_window_t> mapped_;
    std::map<xcb_window_t, QRect> last_;
    // Top-level windows that are the program's, or frames holding one.
    std::set<xcb_window_t> ours_;
    std::vector<QRect> seen_;
};

}  // namespace quillmere::acceptance
