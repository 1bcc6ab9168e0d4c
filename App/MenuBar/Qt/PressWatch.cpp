/*
 * Asks the X server for raw button presses while a window shows, and reports those that land
 * outside its frame. Each native X event passes through nativeEventFilter(), which sorts out the
 * raw presses, asks the Display for the pointer and posts the callback to the clock. The ordinary
 * event filter ends the watch when the window hides. Both filters return false, so Qt handles
 * every event as usual.
 */
#include "App/MenuBar/Qt/PressWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/MenuBar/Qt/X11Connection.h"

namespace quillmere {

namespace {

// The watch's requests on the app's connection to the X server.
class XcbPressDisplay final : public PressWatch::Display {
public:
    explicit XcbPressDisplay(xcb_connection_t* connection)
        : connection_(connection),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {}

    std::uint8_t inputExtension() override {
        // The reply belongs to xcb's own cache and must not be freed.
        const xcb_query_extension_reply_t* input =
            xcb_get_extension_data(connection_, &xcb_input_id);
        return input != nullptr && input->present ? input->major_opcode : 0;
    }

    void watchRawPresses(bool on) override {
        // The mask of the master devices, apart from the one Qt keeps on
        // the root window for every device (hierarchy and device changes).
        struct {
            // The server reads the mask words straight after the header, so these two fields must
            // stay adjacent and in this order; mask_len counts 32-bit words.
            xcb_input_event_mask_t header;
            std::uint32_t mask;
        } selection{};
        selection.header.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        selection.header.mask_len = 1;
        selection.mask = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
        xcb_input_xi_select_events(connection_, root_, 1, &selection.header);
        // xcb buffers requests: without the flush the selection could wait until something else is
        // sent.
        xcb_flush(connection_);
    }

    std::optional<QPoint> pointer() override {
        // A round trip: this blocks until the server answers.
        const XcbReply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
        if (!reply) {
            return std::nullopt;
        }
        return QPoint(reply->root_x, reply->root_y);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

bool isRawPress(const xcb_generic_event_t& event, std::uint8_t inputExtension) {
    // The top bit only marks an event sent by another client, so it is masked off before the
    // comparison.
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC || inputExtension == 0) {
        return false;
    }
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Extensions share the generic event type, so both the opcode and the event's own type must
    // match before the cast to a raw press.
    if (generic.extension != inputExtension || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
        return false;
    }
    // detail is the button's number: 1 to 3 and 8 upwards count, 5 does not.
    const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    // The wheel's turns come as presses of buttons 4 to 7.
    return press.detail < 4 || press.detail > 7;
}

}  // namespace

std::shared_ptr<PressWatch::Display> PressWatch::x11Display() {
    xcb_connection_t* connection = appX11Connection();
    return connection != nullptr ? std::make_shared<XcbPressDisplay>(connection) : nullptr;
}

PressWatch::PressWatch(QWidget& window, std::function<void(QPoint)> pressedOutside,
                       std::shared_ptr<Display> display, std::shared_ptr<MainExecutor> clock)
    : window_(&window),
      pressedOutside_(std::move(pressedOutside)),
      display_(std::move(display)),
      clock_(clock ? std::move(clock) : std::make_shared<QtMainExecutor>()) {
    window.installEventFilter(this);
    // stop() uses the display alone, so it can run while the window is being destroyed.
    connect(&window, &QObject::destroyed, this, [this] { stop(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PressWatch::~PressWatch() {
    stop();
    // The application object may be gone before the watch is.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void PressWatch::start() {
    // A hidden window is refused, as no Hide event would come to end the watch.
    if (watching_ || !display_ || window_.isNull() || !window_->isVisible()) {
        return;
    }
    inputExtension_ = display_->inputExtension();
    if (inputExtension_ == 0) {
        return;
    }
    display_->watchRawPresses(true);
    watching_ = true;
}

void PressWatch::stop() {
    if (!watching_) {
        return;
    }
    watching_ = false;
    display_->watchRawPresses(false);
}

bool PressWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Hide) {
        stop();
    }
    return false;
}

bool PressWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // The event type is tested before the cast: on other platforms message points to another
    // structure.
    if (!watching_ || eventType != "xcb_generic_event_t" || window_.isNull() ||
        !isRawPress(*static_cast<const xcb_generic_event_t*>(message), inputExtension_)) {
        return false;
    }
    const std::optional<QPoint> pointer = display_->pointer();
    if (!pointer) {
        return false;
    }
    // The server answers in device pixels, frameGeometry() is in logical ones: at scale 2, a
    // pointer at 801,400 becomes 400,200.
    const qreal scale = window_->devicePixelRatioF();
    const QPoint where(static_cast<int>(pointer->x() / scale),
                       static_cast<int>(pointer->y() / scale));
    // A press inside is the window's own, delivered to it as ever.
    if (window_->frameGeometry().contains(where)) {
        return false;
    }
    // Told after this event: the owner closes the window, which is no work
    // for the middle of Qt's event dispatch.
    QPointer<PressWatch> self(this);
    // Two presses may be queued before the first is told. If the owner hides the window on the
    // first, stop() clears watching_ and the second is dropped.
    clock_->post([self, where] {
        if (self && self->watching_ && self->pressedOutside_) {
            self->pressedOutside_(where);
        }
    });
    return false;
}

}  // namespace quillmere
