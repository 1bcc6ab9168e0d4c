#include "DesignSystem/Qt/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "DesignSystem/WindowPlacement.h"

namespace quillmere::ScreenFit {

namespace {

ScreenRect screenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

ScreenSize screenSize(const QSize& s) {
    return {s.width(), s.height()};
}

const QScreen* screenOf(const QWidget& window, bool keepPlace) {
    if (keepPlace) {
        if (QScreen* screen = QGuiApplication::screenAt(window.geometry().center())) {
            return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

// The window manager's frame once it has drawn one; before, the usual one.
FrameMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible()) {
        return WindowPlacement::typicalFrame;
    }
    const QMargins m = handle->frameMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

}  // namespace

void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace) {
    const QScreen* screen = screenOf(window, keepPlace);
    if (screen == nullptr) {
        return;
    }
    WindowPlacement::Request request;
    request.workArea = screenRect(screen->availableGeometry());
    request.preferred = screenSize(preferred);
    request.minimum = screenSize(minimum);
    request.frame = frameOf(window);
    if (keepPlace) {
        request.placed = screenRect(window.geometry());
    }
    const ScreenRect content = WindowPlacement::fit(request);
    // A minimum the room cannot hold would push the window past the edge.
    window.setMinimumSize(minimum.boundedTo(QSize(content.width, content.height)));
    window.setGeometry(content.x, content.y, content.width, content.height);
}

}  // namespace quillmere::ScreenFit
