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

// Hears every press of a pointer button on the X display while a window
// shows, wherever it lands, without holding the pointer: a press outside the
// window is told to its owner (to close it) and goes on to what it was aimed
// at, untouched.
//
// For a key window, which otherwise learns of a click elsewhere only when
// the keyboard leaves it. GNOME Shell moves the keyboard for neither a click
// on the empty desktop nor one on its top bar (the clock opens the calendar
// over the window, which keeps the keyboard as far as X can tell), yet the X
// server reports both presses to whoever asked for the raw presses of the
// root window (the X Input extension's raw events, which reach every client
// that asked, whoever holds the pointer). Under Xwayland only presses on X
// windows reach the X server: those on the shell's own surfaces are heard by
// nobody.
//
// A raw press says no place: the pointer is asked where it is as the press
// is read. The wheel's turns (buttons 4 to 7) are no presses here. Watches
// from start() until stop(), or until the window hides or goes. Without an
// X display nothing is heard. Main thread only.
class PressWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    // What the watch asks of the X server: the app's display (x11Display), or
    // a test's stand-in.
    class Display {
    public:
        virtual ~Display() = default;
        // The X Input extension's opcode; 0 without it (nothing is heard).
        virtual std::uint8_t inputExtension() = 0;
        // Asks for the raw presses of the root window, or no longer.
        virtual void watchRawPresses(bool on) = 0;
        // Where the pointer is on the screen, in the display's pixels; none
        // when the server does not say.
        virtual std::optional<QPoint> pointer() = 0;
    };
    // The app's X display; none without one.
    static std::shared_ptr<Display> x11Display();

    // `pressedOutside` is told where on the screen the press was, in the
    // desktop's logical pixels, on `clock` after the press's event (the
    // event loop's unless given).
    PressWatch(QWidget& window, std::function<void(QPoint)> pressedOutside,
               std::shared_ptr<Display> display = x11Display(),
               std::shared_ptr<MainExecutor> clock = nullptr);
    ~PressWatch() override;
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;

    // Listens from now on; the window must be shown.
    void start();
    // Stops listening; nothing when not listening.
    void stop();
    bool watching() const { return watching_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<void(QPoint)> pressedOutside_;
    std::shared_ptr<Display> display_;
    std::shared_ptr<MainExecutor> clock_;
    std::uint8_t inputExtension_ = 0;
    bool watching_ = false;
};

}  // namespace quillmere
