#include "App/MenuBar/Qt/PopupGrab.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <chrono>
#include <memory>
#include <optional>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/MenuBar/Qt/X11Connection.h"
#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {

namespace {

constexpr std::chrono::milliseconds retryAfter(20);
constexpr int tries = 50;

const Logger& grabLogger() {
    static const Logger instance(LogSubsystem::menuBar, "popover");
    return instance;
}

// The grab's requests on the app's connection to the X server.
class XcbDisplay final : public PopupGrab::Display {
public:
    explicit XcbDisplay(xcb_connection_t* connection) : connection_(connection) {}

    std::uint8_t inputExtension() override {
        const xcb_query_extension_reply_t* input =
            xcb_get_extension_data(connection_, &xcb_input_id);
        return input != nullptr && input->present ? input->major_opcode : 0;
    }

    bool grabPointer(std::uint32_t window) override {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!geometry) {
            return false;
        }
        // The app's windows get their own events as ever (owner events); a
        // press or release anywhere else comes to the root window.
        constexpr std::uint16_t pointerEvents =
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
        const XcbReply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
            connection_,
            xcb_grab_pointer(connection_, 1, geometry->root, pointerEvents, XCB_GRAB_MODE_SYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
        return pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    }

    bool grabKeyboard(std::uint32_t window) override {
        const XcbReply<xcb_grab_keyboard_reply_t> keyboard(
            xcb_grab_keyboard_reply(connection_,
                                    xcb_grab_keyboard(connection_, 0, window, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        return keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
    }

    void ungrabPointer() override {
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    void ungrabKeyboard() override {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    void continuePointer() override {
        xcb_allow_events(connection_, XCB_ALLOW_SYNC_POINTER, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    void replayPointer() override {
        xcb_allow_events(connection_, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    bool isViewable(std::uint32_t window) override {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    xcb_connection_t* connection_;
};

// A press or release of a pointer button, as the core protocol reports it
// (to the root window, for another program's windows) or as the X Input
// extension does (to the app's own windows, which Qt has asked for that).
struct ButtonEvent {
    bool press = false;
    std::uint32_t button = 0;
    xcb_window_t window = XCB_NONE;  // the window it is reported to
    int x = 0;                       // in that window
    int y = 0;
    int rootX = 0;
    int rootY = 0;
};

std::optional<ButtonEvent> buttonEventOf(const xcb_generic_event_t& event,
                                         std::uint8_t inputExtension) {
    const std::uint8_t kind = event.response_type & 0x7f;
    if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        return ButtonEvent{kind == XCB_BUTTON_PRESS, button.detail, button.event, button.event_x,
                           button.event_y,           button.root_x, button.root_y};
    }
    if (kind != XCB_GE_GENERIC || inputExtension == 0) {
        return std::nullopt;
    }
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != inputExtension || (generic.event_type != XCB_INPUT_BUTTON_PRESS &&
                                                generic.event_type != XCB_INPUT_BUTTON_RELEASE)) {
        return std::nullopt;
    }
    const auto& button = reinterpret_cast<const xcb_input_button_press_event_t&>(event);
    // Fixed point, 16 bits of fraction.
    const auto whole = [](xcb_input_fp1616_t value) { return static_cast<int>(value >> 16); };
    return ButtonEvent{generic.event_type == XCB_INPUT_BUTTON_PRESS,
                       button.detail,
                       button.event,
                       whole(button.event_x),
                       whole(button.event_y),
                       whole(button.root_x),
                       whole(button.root_y)};
}

}  // namespace

std::shared_ptr<PopupGrab::Display> PopupGrab::x11Display() {
    xcb_connection_t* connection = appX11Connection();
    return connection != nullptr ? std::make_shared<XcbDisplay>(connection) : nullptr;
}

PopupGrab::PopupGrab(QWidget& window, std::function<void(QPoint)> pressedOutside,
                     std::shared_ptr<Display> display, std::shared_ptr<MainExecutor> clock)
    : window_(&window),
      pressedOutside_(std::move(pressedOutside)),
      display_(std::move(display)),
      clock_(clock ? std::move(clock) : std::make_shared<QtMainExecutor>()) {
    // Whoever hides the window, or deletes it, the grab goes with it: the
    // pointer is held on the root window, which never hides, so the server
    // would keep it held for a window that is gone.
    window.installEventFilter(this);
    connect(&window, &QObject::destroyed, this, [this] { release(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PopupGrab::~PopupGrab() {
    release();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void PopupGrab::take() {
    if (held_ || !display_) {
        return;
    }
    retry_.cancel();
    triesLeft_ = tries;
    if (!tryToTake()) {
        tryAgainLater();
    }
}

void PopupGrab::tryAgainLater() {
    if (--triesLeft_ <= 0) {
        grabLogger().notice(
            "another program kept the pointer or the keyboard: the popover holds neither, and "
            "neither a click elsewhere nor Escape closes it");
        return;
    }
    QPointer<PopupGrab> self(this);
    retry_ = clock_->postAfter(retryAfter, [self] {
        if (self && !self->tryToTake()) {
            self->tryAgainLater();
        }
    });
}

bool PopupGrab::tryToTake() {
    if (!display_ || window_.isNull() || !window_->isVisible()) {
        return true;  // nothing to hold, nor to try again
    }
    const auto window = static_cast<std::uint32_t>(window_->winId());
    inputExtension_ = display_->inputExtension();
    if (!display_->grabPointer(window)) {
        return false;
    }
    if (!display_->grabKeyboard(window)) {
        display_->ungrabPointer();
        return false;
    }
    // The pointer moves freely and stops at the next press or release.
    display_->continuePointer();
    held_ = true;
    return true;
}

void PopupGrab::release() {
    retry_.cancel();
    const bool holding = holds();
    held_ = false;
    pressedInside_.reset();
    if (!holding || !display_) {
        return;
    }
    display_->ungrabPointer();
    display_->ungrabKeyboard();
}

bool PopupGrab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Hide) {
        release();
    }
    return false;
}

bool PopupGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || window_.isNull() || !display_) {
        return false;
    }
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    if ((event.response_type & 0x7f) == XCB_UNMAP_NOTIFY) {
        // Another program may unmap the window, and Qt hides no widget for
        // that: the grab goes with the window all the same, and so do the
        // tries to take it. An unmapping of the app's own that reaches Qt
        // only once the window shows again is past: the server has it
        // mapped.
        const auto& unmap = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        const auto window = static_cast<std::uint32_t>(window_->winId());
        if (unmap.window == window && !display_->isViewable(window)) {
            release();
        }
        return false;
    }
    if (!holds()) {
        return false;
    }
    const std::optional<ButtonEvent> button = buttonEventOf(event, inputExtension_);
    if (!button) {
        return false;
    }
    if (!held_) {
        // A press inside, delivered to the window as if nobody held the
        // pointer: the pointer is held again once that button is let go.
        if (!button->press && button->button == *pressedInside_) {
            pressedInside_.reset();
            take();
        }
        return false;
    }
    if (!button->press) {
        // The release of a press from before the grab.
        display_->continuePointer();
        return false;
    }
    const qreal scale = window_->devicePixelRatioF();
    const bool inside = button->window == static_cast<std::uint32_t>(window_->winId()) &&
                        button->x >= 0 && button->y >= 0 && button->x < window_->width() * scale &&
                        button->y < window_->height() * scale;
    // Either way the server delivers the press anew, the grab gone, and it
    // is not delivered here. A press inside goes to the window as if nobody
    // held the pointer, so that the window has every motion and the release
    // of that button wherever the pointer goes meanwhile; the keyboard stays
    // held.
    held_ = false;
    retry_.cancel();
    if (inside) {
        display_->replayPointer();
        pressedInside_ = button->button;
        return true;
    }
    // A press elsewhere goes to the window manager if it holds that button
    // on the window under the pointer, else to the window. The keyboard is
    // let go first: the server takes our requests in order, so it is free
    // before the press reaches that window's program, which may answer with
    // a menu that grabs the keyboard and gives up when it cannot (GTK's
    // do). Let go after the replay, the keyboard was still ours whenever
    // that program answered before the app's next request was sent, as on
    // a busy machine.
    display_->ungrabKeyboard();
    display_->replayPointer();
    // Told after this event: the owner closes the window, which is no work
    // for the middle of Qt's event dispatch.
    const QPoint where(static_cast<int>(button->rootX / scale),
                       static_cast<int>(button->rootY / scale));
    QPointer<PopupGrab> self(this);
    clock_->post([self, where] {
        if (self && self->pressedOutside_) {
            self->pressedOutside_(where);
        }
    });
    return true;
}

}  // namespace quillmere
