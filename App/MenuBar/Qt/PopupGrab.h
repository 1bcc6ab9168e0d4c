#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/MainExecutor.h"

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
// about a second, then given up (and logged): the popup then closes only
// through its owner. Both are let go as the window hides or goes, whoever
// hides it: the app, or another program that unmaps it (Qt then still counts
// it shown; its owner hears of nothing). Without an X display (offscreen,
// Wayland) nothing is held. Main thread only.
class PopupGrab final : public QObject, public QAbstractNativeEventFilter {
public:
    // What the grab asks of the X server, one request each, sent at once:
    // the app's display (x11Display), or a test's stand-in.
    class Display {
    public:
        virtual ~Display() = default;
        // The X Input extension's opcode, whose events Qt asks for on the
        // app's own windows; 0 without it.
        virtual std::uint8_t inputExtension() = 0;
        // Holds the pointer on the root window of `window`'s screen,
        // synchronously (it stops at every press and release), the app's
        // windows getting their own events; whether the server granted it.
        virtual bool grabPointer(std::uint32_t window) = 0;
        // Holds the keyboard for `window`; whether the server granted it.
        virtual bool grabKeyboard(std::uint32_t window) = 0;
        virtual void ungrabPointer() = 0;
        virtual void ungrabKeyboard() = 0;
        // Lets the held pointer move on to its next press or release.
        virtual void continuePointer() = 0;
        // Delivers the press the pointer stopped at anew, as if nobody held
        // the pointer; that ends the pointer's grab.
        virtual void replayPointer() = 0;
        // Whether `window` is mapped and viewable now, as the server says.
        virtual bool isViewable(std::uint32_t window) = 0;
    };
    // The app's X display; none without one.
    static std::shared_ptr<Display> x11Display();

    // `pressedOutside` is told where on the screen the press was, in the
    // desktop's logical pixels, on `clock` after the press's event. Nothing
    // is held without a display. The clock times the tries again (the event
    // loop's unless given).
    PopupGrab(QWidget& window, std::function<void(QPoint)> pressedOutside,
              std::shared_ptr<Display> display = x11Display(),
              std::shared_ptr<MainExecutor> clock = nullptr);
    ~PopupGrab() override;
    PopupGrab(const PopupGrab&) = delete;
    PopupGrab& operator=(const PopupGrab&) = delete;

    // Holds pointer and keyboard for the window, which must be shown.
    void take();
    // Lets both go; nothing when not held.
    void release();
    // Whether the pointer and keyboard are held, or the keyboard only while
    // a press inside the window lasts.
    bool holds() const { return held_ || pressedInside_.has_value(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tryToTake();
    void tryAgainLater();

    QPointer<QWidget> window_;
    std::function<void(QPoint)> pressedOutside_;
    std::shared_ptr<Display> display_;
    std::shared_ptr<MainExecutor> clock_;
    DelayedTaskHandle retry_;
    int triesLeft_ = 0;
    std::uint8_t inputExtension_ = 0;  // the X Input extension's opcode; 0 without it
    bool held_ = false;
    // The button of a press inside the window, delivered to it; the pointer
    // is held again at its release.
    std::optional<std::uint32_t> pressedInside_;
};

}  // namespace quillmere
