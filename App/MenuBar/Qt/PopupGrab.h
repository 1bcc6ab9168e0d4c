#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace quillmere {

// The pointer and the keyboard of the X display held for a popup window, as
// a menu holds them, except that a press outside the window is not
// swallowed: the X server delivers it anew, as if nobody had held the
// pointer, and the owner hears of it (to close the popup). One click on a
// panel's next item or on its menu button both closes the popup and reaches
// that item or button, and one in another program's window reaches the
// window manager too, which gives that window the keyboard.
//
// Only a synchronous grab lets the server deliver a press anew: it stops the
// pointer at every press and release until told to go on or to replay the
// press without the grab (ReplayPointer), which also ends the grab. A
// replayed press passes the buttons other programs hold below the grab's
// window, and only those: the window manager's on the frame of the window
// clicked (how it focuses a window on a click) lies below the root window,
// not below the popup. So the pointer is held on the root window; the app's
// windows still get their own events (owner events), every other press comes
// to the root window. A press inside the popup is replayed too, so that the
// popup has the press, the motion and the release wherever the pointer goes
// meanwhile, as without a grab; the pointer is held again at the release.
// The keyboard is held so that Escape reaches the window wherever the focus
// was.
//
// Another program may hold the pointer as the popup shows (a panel whose
// button is still down): the grab is tried again every few milliseconds for
// about a second. Without an X display (offscreen, Wayland) nothing is held.
// Main thread only.
class PopupGrab final : public QObject, public QAbstractNativeEventFilter {
public:
    // `pressedOutside` is told where on the screen the press was, in the
    // desktop's logical pixels.
    PopupGrab(QWidget& window, std::function<void(QPoint)> pressedOutside);
    ~PopupGrab() override;
    PopupGrab(const PopupGrab&) = delete;
    PopupGrab& operator=(const PopupGrab&) = delete;

    // Holds pointer and keyboard for the window, which must be shown.
    void take();
    // Lets both go; nothing when not held.
    void release();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool tryToTake();

    QWidget& window_;
    std::function<void(QPoint)> pressedOutside_;
    QTimer retry_;
    int triesLeft_ = 0;
    std::uint8_t inputExtension_ = 0;  // the X Input extension's opcode; 0 without it
    bool held_ = false;
    // The button of a press inside the window, delivered to it; the pointer
    // is held again at its release.
    std::optional<std::uint32_t> pressedInside_;
};

}  // namespace quillmere
