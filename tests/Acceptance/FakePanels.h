#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace quillmere::acceptance {

// Panels on an X server of the test's own, made as a panel makes its window
// and held as a window manager holds it: in a frame, or a wrapper in a
// frame, with the window manager's word on the root (_NET_SUPPORTING_WM_CHECK,
// _NET_CLIENT_LIST, _NET_WORKAREA) written only when the test says so. The
// windows go with the connection, when the object goes.
class FakePanels {
public:
    explicit FakePanels(const std::string& display);
    ~FakePanels();
    FakePanels(const FakePanels&) = delete;
    FakePanels& operator=(const FakePanels&) = delete;

    bool connected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    std::uint32_t root() const { return root_; }

    struct Panel {
        std::uint32_t window = 0;  // the panel's own, typed a dock
        std::uint32_t frame = 0;   // the outermost window holding it (itself with none)
    };
    // A mapped panel standing at `rect` on the root, `frames` levels down
    // (0: a child of the root), put there as a window manager does, after
    // it was mapped on the root. With `zeroStrut` it says it reserves no
    // space (_NET_WM_STRUT_PARTIAL of zeros).
    Panel addPanel(QRect rect, int frames, bool zeroStrut = false);
    // A mapped window of no type at `rect`, a child of the root.
    std::uint32_t addWindow(QRect rect);
    // Moves a panel's outermost window so that the panel stands at
    // `topLeft`, and tells the panel as a window manager tells its client.
    void movePanel(const Panel& panel, QPoint topLeft);
    // The window manager's part: a window naming itself its check window,
    // and the list of the windows it manages.
    void listClients(const std::vector<std::uint32_t>& windows);
    void setWorkArea(QRect area);
    // Returns once the server has done everything asked so far.
    void sync();

private:
    std::uint32_t atom(const char* name);
    std::uint32_t makeWindow(std::uint32_t parent, QRect rect);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t checkWindow_ = 0;
    // Where each panel's outermost window stands, relative to the panel.
    std::vector<std::pair<Panel, QPoint>> offsets_;
};

}  // namespace quillmere::acceptance
