#include "App/MenuBar/Qt/PressCover.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include "App/Foundation/Qt/QtMainExecutor.h"

namespace quillmere {

PressCover::PressCover(std::function<void(QPoint)> pressedOutside,
                       std::shared_ptr<MainExecutor> clock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      pressedOutside_(std::move(pressedOutside)),
      clock_(clock ? std::move(clock) : std::make_shared<QtMainExecutor>()) {
    setObjectName(QStringLiteral("popoverCover"));
    // Nothing of it shows: the desktop and the popover are seen through it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
}

PressCover::~PressCover() = default;

void PressCover::cover(QRect open) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // Every screen: a press on another one is outside too.
    const QRect desktop = screen->virtualGeometry();
    if (isVisible() && open == open_ && geometry() == desktop) {
        return;
    }
    open_ = open;
    setGeometry(desktop);
    // The popover's frame is no part of the window: the window system gives
    // its presses to the popover below.
    setMask(QRegion(rect()).subtracted(QRegion(open.translated(-desktop.topLeft()))));
    if (!isVisible()) {
        show();
    }
}

void PressCover::uncover() {
    if (isVisible()) {
        hide();
    }
}

void PressCover::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint where = event->globalPosition().toPoint();
    // Told after this event: the owner closes the popover, and the cover
    // with it, which is no work for the middle of Qt's event dispatch.
    QPointer<PressCover> self(this);
    clock_->post([self, where] {
        if (self && self->isVisible() && self->pressedOutside_) {
            self->pressedOutside_(where);
        }
    });
}

}  // namespace quillmere
