#include "DesignSystem/Qt/ScreenFit.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "Core/LogSubsystem.h"
#include "DesignSystem/WindowPlacement.h"
#include "Platform/Logger.h"
#include "Platform/Qt/SwayCompositor.h"

namespace quillmere::ScreenFit {

namespace {

// How long a window waits beside Sway for its answer; the window is shown
// meanwhile, as X sees the screen.
constexpr std::chrono::milliseconds swayPatience{500};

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

// Sizes and places the window's content; says where it went.
QRect fit(QWidget& window, const ScreenRect& workArea, const FrameMargins& frame, QSize preferred,
          QSize minimum, bool keepPlace) {
    WindowPlacement::Request request;
    request.workArea = workArea;
    request.preferred = screenSize(preferred);
    request.minimum = screenSize(minimum);
    request.frame = frame;
    if (keepPlace) {
        request.placed = screenRect(window.geometry());
    }
    const ScreenRect content = WindowPlacement::fit(request);
    // A minimum the room cannot hold would push the window past the edge.
    window.setMinimumSize(minimum.boundedTo(QSize(content.width, content.height)));
    const QRect placed(content.x, content.y, content.width, content.height);
    if (window.geometry() != placed) {
        window.setGeometry(placed);
    }
    return placed;
}

const Logger& logger() {
    static const Logger instance(LogSubsystem::app, "screen-fit");
    return instance;
}

// The part of the window's output Sway's bars leave, in X's coordinates,
// which under Xwayland are Sway's layout's. Sway opens a new window on the
// workspace it has focused, whatever output X would put it on; a window
// kept in place stays on the output it is on.
std::optional<ScreenRect> swayWorkArea(const QWidget& window,
                                       const std::vector<sway_ipc::ShownWorkspace>& shown,
                                       bool keepPlace) {
    const QScreen* screen = screenOf(window, true);
    for (const sway_ipc::ShownWorkspace& workspace : shown) {
        if (!keepPlace && workspace.focused) {
            const QPoint middle(static_cast<int>(workspace.area.midX()),
                                static_cast<int>(workspace.area.midY()));
            if (const QScreen* focused = QGuiApplication::screenAt(middle)) {
                screen = focused;
            }
        }
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    const QRect bounds = screen->geometry();
    const auto area = sway_ipc::usableArea(
        shown, {static_cast<double>(bounds.x()), static_cast<double>(bounds.y()),
                static_cast<double>(bounds.width()), static_cast<double>(bounds.height())});
    if (!area) {
        return std::nullopt;
    }
    return ScreenRect{static_cast<int>(area->x), static_cast<int>(area->y),
                      static_cast<int>(area->width), static_cast<int>(area->height)};
}

// A window's fit under Sway, beside the window and going with it: a window
// closed before Sway answers is never touched. Sway keeps a shown window's
// corner where it is when the window resizes itself and takes no move from
// X, so once the window has its size Sway is asked to move it to its place.
class SwayFit : public QObject {
public:
    static constexpr const char* name = "quillmere-sway-fit";

    SwayFit(QWidget& window, const SwayCompositor& compositor, QSize preferred, QSize minimum,
            bool keepPlace)
        : QObject(&window),
          window_(window),
          conversation_(compositor.converse(swayPatience)),
          preferred_(preferred),
          minimum_(minimum),
          keepPlace_(keepPlace) {
        setObjectName(QString::fromLatin1(name));
        conversation_->askWorkspaces(
            [this](std::optional<std::vector<sway_ipc::ShownWorkspace>> shown) { fitTo(shown); });
    }

private:
    void fitTo(const std::optional<std::vector<sway_ipc::ShownWorkspace>>& shown) {
        if (!shown) {
            static bool told = false;
            if (!std::exchange(told, true)) {
                logger().notice(
                    "Sway did not say where its bars are; windows fit the X screen's usable area");
            }
            deleteLater();
            return;
        }
        const std::optional<ScreenRect> area = swayWorkArea(window_, *shown, keepPlace_);
        if (!area) {
            deleteLater();
            return;
        }
        // Sway draws its title bars itself and tells X nothing of them, so
        // the room left for one is the usual frame's, shown or not.
        const FrameMargins frame = WindowPlacement::typicalFrame;
        const QRect content = fit(window_, *area, frame, preferred_, minimum_, keepPlace_);
        frameCorner_ = {static_cast<double>(content.x() - frame.left),
                        static_cast<double>(content.y() - frame.top)};
        // A window X has not made yet is placed by Sway when it maps it, in
        // the middle of the workspace, at the size just set.
        if (window_.windowHandle() == nullptr) {
            deleteLater();
            return;
        }
        moveInSway();
    }

    void moveInSway() {
        conversation_->moveWindowOnceShown(
            static_cast<std::uint32_t>(window_.winId()), [corner = frameCorner_] { return corner; },
            [this](SwayConversation::Move) { deleteLater(); });
    }

    QWidget& window_;
    std::unique_ptr<SwayConversation> conversation_;
    QSize preferred_;
    QSize minimum_;
    bool keepPlace_;
    sway_ipc::Point frameCorner_;
};

}  // namespace

void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace) {
    static const std::shared_ptr<const SwayCompositor> session = SwayCompositor::fromEnvironment();
    place(window, preferred, minimum, keepPlace, session);
}

void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace,
           std::shared_ptr<const SwayCompositor> compositor) {
    const QScreen* screen = screenOf(window, keepPlace);
    if (screen == nullptr) {
        return;
    }
    fit(window, screenRect(screen->availableGeometry()), frameOf(window), preferred, minimum,
        keepPlace);
    if (compositor) {
        // A window placed again asks again; an earlier answer is not its.
        delete window.findChild<QObject*>(QString::fromLatin1(SwayFit::name),
                                          Qt::FindDirectChildrenOnly);
        new SwayFit(window, *compositor, preferred, minimum, keepPlace);
    }
}

}  // namespace quillmere::ScreenFit
