#include "App/MenuBar/Qt/PressCover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include "App/Foundation/Qt/QtMainExecutor.h"

namespace quillmere {

namespace {

// How far from a press the rest of its double click may land: a little more
// than the desktops' own double-click distance.
constexpr int doubleClickReach = 8;

}  // namespace

PressCover::PressCover(std::function<void(QPoint)> pressedOutside,
                       std::shared_ptr<MainExecutor> clock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      pressedOutside_(std::move(pressedOutside)),
      clock_(clock ? std::move(clock) : std::make_shared<QtMainExecutor>()),
      doubleClick_(QApplication::doubleClickInterval()) {
    setObjectName(QStringLiteral("popoverCover"));
    // Nothing of it shows: the desktop and the popover are seen through it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
}

PressCover::~PressCover() {
    lastPressLasts_.cancel();
}

void PressCover::cover(QRect open) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // Every screen: a press on another one is outside too.
    const QRect desktop = screen->virtualGeometry();
    if (covering_ && open == open_ && geometry() == desktop) {
        return;
    }
    covering_ = true;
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
    covering_ = false;
    if (lastPress_) {
        stayAtThePress(*lastPress_);
    } else if (isVisible()) {
        hide();
    }
}

void PressCover::stayAtThePress(QPoint where) {
    const QRect place(where - QPoint(doubleClickReach, doubleClickReach),
                      QSize(2 * doubleClickReach + 1, 2 * doubleClickReach + 1));
    setMask(QRegion(place.translated(-geometry().topLeft())));
}

void PressCover::doubleClickOver() {
    lastPress_.reset();
    if (!covering_ && isVisible()) {
        hide();
    }
}

void PressCover::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint where = event->globalPosition().toPoint();
    if (!covering_) {
        return;  // the rest of the double click that closed the popover
    }
    lastPressLasts_.cancel();
    lastPress_ = where;
    QPointer<PressCover> self(this);
    lastPressLasts_ = clock_->postAfter(doubleClick_, [self] {
        if (self) {
            self->doubleClickOver();
        }
    });
    // Told after this event: the owner closes the popover, and the cover
    // with it, which is no work for the middle of Qt's event dispatch.
    clock_->post([self, where] {
        if (self && self->covering_ && self->pressedOutside_) {
            self->pressedOutside_(where);
        }
    });
}

}  // namespace quillmere
