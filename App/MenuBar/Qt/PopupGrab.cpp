#include "App/MenuBar/Qt/PopupGrab.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quillmere {

namespace {

constexpr int retryMs = 20;
constexpr int tries = 50;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t* x11Connection() {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

PopupGrab::PopupGrab(QWidget& window, std::function<void(QPoint)> pressedOutside)
    : window_(window), pressedOutside_(std::move(pressedOutside)) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!tryToTake() && --triesLeft_ > 0) {
            retry_.start();
        }
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PopupGrab::~PopupGrab() {
    release();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void PopupGrab::take() {
    if (held_ || x11Connection() == nullptr) {
        return;
    }
    triesLeft_ = tries;
    if (!tryToTake()) {
        retry_.start();
    }
}

bool PopupGrab::tryToTake() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || !window_.isVisible()) {
        return true;  // nothing to hold, nor to try again
    }
    const auto window = static_cast<xcb_window_t>(window_.winId());
    // Every pointer event comes to the popup's window, in its coordinates,
    // so a press is inside exactly when it falls within the window.
    constexpr std::uint16_t pointerEvents =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    const ReplyPtr<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, window, pointerEvents, XCB_GRAB_MODE_SYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS) {
        return false;
    }
    const ReplyPtr<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, window, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    if (!keyboard || keyboard->status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return false;
    }
    // The pointer moves freely and stops at the next press or release.
    xcb_allow_events(connection, XCB_ALLOW_SYNC_POINTER, XCB_CURRENT_TIME);
    xcb_flush(connection);
    held_ = true;
    return true;
}

void PopupGrab::release() {
    retry_.stop();
    if (!held_) {
        return;
    }
    held_ = false;
    if (xcb_connection_t* connection = x11Connection()) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

bool PopupGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!held_ || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_BUTTON_PRESS && kind != XCB_BUTTON_RELEASE) {
        return false;
    }
    xcb_connection_t* connection = x11Connection();
    const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
    const qreal scale = window_.devicePixelRatioF();
    const bool inside = button->event == static_cast<xcb_window_t>(window_.winId()) &&
                        button->event_x >= 0 && button->event_y >= 0 &&
                        button->event_x < window_.width() * scale &&
                        button->event_y < window_.height() * scale;
    if (kind == XCB_BUTTON_RELEASE || inside) {
        xcb_allow_events(connection, XCB_ALLOW_SYNC_POINTER, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return false;
    }
    // A press elsewhere: the server delivers it anew, the grab gone, to the
    // window under the pointer; the keyboard goes too, before that window's
    // program answers the press (with a menu that takes the keyboard, say).
    held_ = false;
    retry_.stop();
    xcb_allow_events(connection, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    // Told after this event: the owner closes the window, which is no work
    // for the middle of Qt's event dispatch.
    const QPoint where(static_cast<int>(button->root_x / scale),
                       static_cast<int>(button->root_y / scale));
    QMetaObject::invokeMethod(
        this,
        [this, where] {
            if (pressedOutside_) {
                pressedOutside_(where);
            }
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace quillmere
