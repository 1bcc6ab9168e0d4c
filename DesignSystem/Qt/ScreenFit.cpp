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

// How long a window waits beside Sway for its answer and for Sway to show
// it; the window is shown meanwhile, as X sees the screen, so the wait costs
// the app nothing. Long enough for a busy Sway, which answers and maps a
// window late but does: given up after half a second, a window Sway showed
// later stayed where Sway had put it, its title bar under the bar; the
// limit is there for a Sway that hangs.
constexpr std::chrono::milliseconds swayPatience{3000};

ScreenRect screenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

ScreenSize screenSize(const QSize& s) {
    return {s.width(), s.height()};
}

// What a window asks of its place.
struct Wish {
    QSize preferred;
    QSize minimum;
    enum class Keep {
        nothing,       // centred
        placeAndSize,  // a saved frame, or where the user left it
        corner,        // shown, its content grown or shrunk to `preferred`
    };
    Keep keep = Keep::nothing;
    int scrollBar = 0;

    bool keepsPlace() const { return keep != Keep::nothing; }
};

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
QRect fit(QWidget& window, const ScreenRect& workArea, const FrameMargins& frame,
          const Wish& wish) {
    WindowPlacement::Request request;
    request.workArea = workArea;
    request.preferred = screenSize(wish.preferred);
    request.minimum = screenSize(wish.minimum);
    request.frame = frame;
    request.scrollBar = wish.scrollBar;
    const QRect now = window.geometry();
    switch (wish.keep) {
        case Wish::Keep::nothing:
            break;
        case Wish::Keep::placeAndSize:
            request.placed = screenRect(now);
            break;
        case Wish::Keep::corner:
            request.placed = screenRect(QRect(now.topLeft(), wish.preferred));
            break;
    }
    const ScreenRect content = WindowPlacement::fit(request);
    // A minimum the room cannot hold would push the window past the edge.
    window.setMinimumSize(wish.minimum.boundedTo(QSize(content.width, content.height)));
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
    return sway_ipc::usableArea(shown, screenRect(screen->geometry()));
}

// A window's fit under Sway, beside the window and going with it: a window
// closed before Sway answers is never touched. Sway keeps a shown window's
// corner where it is when the window resizes itself and takes no move from
// X, so once the window has its size Sway is asked to move it to its place.
class SwayFit : public QObject {
public:
    static constexpr const char* name = "quillmere-sway-fit";

    SwayFit(QWidget& window, const SwayCompositor& compositor, const Wish& wish)
        : QObject(&window),
          window_(window),
          conversation_(compositor.converse(swayPatience)),
          wish_(wish) {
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
        const std::optional<ScreenRect> area = swayWorkArea(window_, *shown, wish_.keepsPlace());
        if (!area) {
            deleteLater();
            return;
        }
        // Sway draws its title bars itself and tells X nothing of them, so
        // the room left for one is the usual frame's, shown or not.
        const FrameMargins frame = WindowPlacement::typicalFrame;
        const QRect content = fit(window_, *area, frame, wish_);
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
    Wish wish_;
    sway_ipc::Point frameCorner_;
};

// Fits the window on its screen; under Sway, again once Sway answers.
void fitOnScreen(QWidget& window, const Wish& wish,
                 std::shared_ptr<const SwayCompositor> compositor) {
    const QScreen* screen = screenOf(window, wish.keepsPlace());
    if (screen == nullptr) {
        return;
    }
    fit(window, screenRect(screen->availableGeometry()), frameOf(window), wish);
    if (compositor) {
        // A window placed again asks again; an earlier answer is not its.
        delete window.findChild<QObject*>(QString::fromLatin1(SwayFit::name),
                                          Qt::FindDirectChildrenOnly);
        new SwayFit(window, *compositor, wish);
    }
}

std::shared_ptr<const SwayCompositor> sessionCompositor() {
    static const std::shared_ptr<const SwayCompositor> session = SwayCompositor::fromEnvironment();
    return session;
}

}  // namespace

void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace) {
    place(window, preferred, minimum, keepPlace, sessionCompositor());
}

void place(QWidget& window, QSize preferred, QSize minimum, bool keepPlace,
           std::shared_ptr<const SwayCompositor> compositor) {
    fitOnScreen(window,
                {preferred, minimum, keepPlace ? Wish::Keep::placeAndSize : Wish::Keep::nothing},
                std::move(compositor));
}

void fitContent(QWidget& window, QSize content, int scrollBar) {
    fitContent(window, content, scrollBar, sessionCompositor());
}

void fitContent(QWidget& window, QSize content, int scrollBar,
                std::shared_ptr<const SwayCompositor> compositor) {
    fitOnScreen(window,
                {content, QSize(0, 0),
                 window.isVisible() ? Wish::Keep::corner : Wish::Keep::nothing, scrollBar},
                std::move(compositor));
}

}  // namespace quillmere::ScreenFit
