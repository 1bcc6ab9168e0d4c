#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QWidget;

namespace quillmere {

// The pointer and the keyboard of the X display held for a popup window, as
// a menu holds them, except that a press outside the window is not
// swallowed: the X server delivers it to the window under the pointer as if
// nobody had held the pointer, and the owner hears of it (to close the
// popup). One click on a panel's next item or on its menu button both closes
// the popup and reaches that item or button.
//
// Only a synchronous grab lets the server deliver a press anew: it stops the
// pointer at every press and release until told to go on (a press inside
// the window goes on to it) or to replay the press without the grab
// (ReplayPointer), which also ends the grab. The keyboard is held so that
// Escape reaches the window wherever the focus was.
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
    bool isHeld() const { return held_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool tryToTake();

    QWidget& window_;
    std::function<void(QPoint)> pressedOutside_;
    QTimer retry_;
    int triesLeft_ = 0;
    bool held_ = false;
};

}  // namespace quillmere
