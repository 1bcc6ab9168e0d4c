#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

#include "Platform/MainExecutor.h"

namespace quillmere {

// A window that covers the whole desktop but a popover while the popover
// shows, so that a press outside the popover reaches the app: it is told to
// the owner (to close the popover), and goes no further.
//
// For a popover on GNOME Shell's Xwayland, where the X server hears of no
// press on the shell's top bar, its desktop or a Wayland window, and the
// shell moves the keyboard for none of the first two: the app would never
// learn of them. The cover is transparent and stands above the shell's top
// bar and every window, as a window the window manager leaves alone does
// there, with the popover's frame cut out of it, so that the popover still
// has its own presses. The press outside is the cover's: the clock, the
// desktop or the window pressed hears nothing of it, as with a Wayland
// popup, which a press outside closes without passing it on. The cover
// never takes the keyboard: the popover keeps it, and with it Escape.
// Main thread only.
class PressCover final : public QWidget {
    Q_OBJECT

public:
    // `pressedOutside` is told where on the desktop the press was, in
    // logical pixels, on `clock` after the press's event (the event loop's
    // unless given).
    explicit PressCover(std::function<void(QPoint)> pressedOutside,
                        std::shared_ptr<MainExecutor> clock = nullptr);
    ~PressCover() override;

    // Covers the desktop apart from `open` (the popover's frame), or
    // follows a popover that moved or took another size.
    void cover(QRect open);
    // Goes away; nothing when not shown.
    void uncover();
    bool covers() const { return isVisible(); }
    // What the cover leaves open: the popover's frame.
    QRect open() const { return open_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(QPoint)> pressedOutside_;
    std::shared_ptr<MainExecutor> clock_;
    QRect open_;
};

}  // namespace quillmere
