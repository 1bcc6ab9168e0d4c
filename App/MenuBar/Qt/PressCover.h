#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
//
// A press outside may be the first of a double click, which is how the
// shell's top bar opens a popover's item: the second press would reach the
// item as a click, which opens the shell's menu of the item. So the cover
// stays over the place of a press for a double click's time after it, as
// a small square there only, and takes a press there for the rest of that
// double click, telling nobody. Main thread only.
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
    // Goes away, or, for a double click's time after a press on it, shrinks
    // to the press's place; nothing when not shown.
    void uncover();
    // Whether it covers the desktop for a popover (not only the place of a
    // press).
    bool covers() const { return covering_; }
    // How long after a press on it the cover stays at the press's place,
    // unless set the desktop's double-click interval.
    void setDoubleClickInterval(std::chrono::milliseconds interval) { doubleClick_ = interval; }
    // What the cover leaves open: the popover's frame.
    QRect open() const { return open_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void stayAtThePress(QPoint where);
    void doubleClickOver();

    std::function<void(QPoint)> pressedOutside_;
    std::shared_ptr<MainExecutor> clock_;
    std::chrono::milliseconds doubleClick_;
    QRect open_;
    bool covering_ = false;
    // The last press on the cover, while a double click's time lasts after
    // it.
    std::optional<QPoint> lastPress_;
    DelayedTaskHandle lastPressLasts_;
};

}  // namespace quillmere
