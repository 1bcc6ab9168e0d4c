#include "App/MenuBar/Qt/QtPopoverHost.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <string_view>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/MenuBar/PopoverPlacement.h"
#include "App/MenuBar/Qt/DesktopPanels.h"
#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/PopupGrab.h"
#include "App/MenuBar/Qt/PressCover.h"
#include "App/MenuBar/Qt/PressWatch.h"
#include "Core/LogSubsystem.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"
#include "Platform/Logger.h"
#include "Platform/Qt/SwayCompositor.h"

namespace quillmere {

namespace {

// How long a placement may take Sway: its questions, the waiting for the
// window and the moves.
constexpr std::chrono::milliseconds compositorPatience{500};
// What the popover's X11 roles are made of (sway_ipc::placeRole).
constexpr std::string_view popoverRole = "quillmere-popover";
// How long a key window's keyboard must stay elsewhere before it closes: as
// windows come and go the window manager may hand the keyboard on and back
// (Sway does, when one popover closes as the next one opens).
constexpr std::chrono::milliseconds keyboardGrace(250);
// How long after a press outside closed the popover, and how near the
// pointer still is to it, for the activation of its own item to be taken for
// that press: a person's click lasts a tenth of a second or two, then the
// tray activates the item over the bus.
constexpr std::chrono::milliseconds closingClickLasts(500);
constexpr int closingClickReach = 4;
// How soon after the pointer left a key window the keyboard's leaving is
// taken for the keyboard following the pointer: the compositor moves it as
// the pointer enters the next window, and Qt reports it a tenth of a second
// later.
constexpr std::chrono::milliseconds keyboardFollowsPointerWithin(400);

Qt::WindowFlags windowFlagsOf(QtPopoverHost::Kind kind) {
    if (kind == QtPopoverHost::Kind::popup) {
        // Not Qt's own popup, whose grab swallows the click that closes it:
        // the window manager leaves it alone, and PopupGrab holds the
        // pointer and keyboard for it.
        return Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
               Qt::WindowStaysOnTopHint;
    }
    // Not a tool window: X11 makes those transient for another window, and
    // with none given Qt names its hidden client leader, which the window
    // manager rejects.
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

const Logger& logger() {
    static const Logger instance(LogSubsystem::menuBar, "popover");
    return instance;
}

// What came of asking Sway to move the popover to `placedAt`.
void logMove(SwayConversation::Move move, LayoutPoint placedAt, bool placementOver) {
    switch (move) {
        case SwayConversation::Move::done:
            logger().info("popover placed by Sway at {},{}", static_cast<int>(placedAt.x),
                          static_cast<int>(placedAt.y));
            return;
        case SwayConversation::Move::notShownYet:
            // A later move of the popover took over from this one, or the
            // placement's time is up.
            if (placementOver) {
                logger().notice("Sway did not show the popover in time to move it to its place");
            }
            return;
        case SwayConversation::Move::refused:
            logger().notice("Sway would not move the popover to its place");
            return;
        case SwayConversation::Move::noAnswer:
            logger().notice("Sway did not answer the move of the popover to {},{} in time",
                            static_cast<int>(placedAt.x), static_cast<int>(placedAt.y));
            return;
    }
}

}  // namespace

QtPopoverHost::QtPopoverHost(Kind kind, QWidget* parent)
    : QWidget(parent, windowFlagsOf(kind)),
      kind_(kind),
      keyboardGrace_(keyboardGrace),
      clock_(std::make_shared<QtMainExecutor>()),
      grab_(std::make_unique<PopupGrab>(*this, [this](QPoint where) { closedByAPressAt(where); })),
      pressWatch_(
          std::make_unique<PressWatch>(*this, [this](QPoint where) { closedByAPressAt(where); })) {
    panels_ = std::make_unique<DesktopPanels>([this] { placeAgainSoon(); });
    // A panel's window, not one for the task list or the window switcher.
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, kind_ == Kind::keyWindow);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &QtPopoverHost::focusWindowChanged);
    setObjectName(QStringLiteral("popover"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(1, 1, 1, 1);  // room for the border
    stack->setSpacing(0);
    // The window takes the content's size itself (fit), together with the
    // place that goes with it.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    // A window manager that has just taken a panel over publishes the usable
    // area it leaves a moment later.
    for (QScreen* screen : QGuiApplication::screens()) {
        followScreen(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtPopoverHost::followScreen);
}

void QtPopoverHost::closedByAPressAt(QPoint where) {
    if (!shown_) {
        return;
    }
    closingClick_ = ClosingClick{std::chrono::steady_clock::now(), where};
    logger().info("popover closed by a press outside it");
    performClose();
}

void QtPopoverHost::followScreen(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, &QtPopoverHost::placeAgainSoon);
    connect(screen, &QScreen::geometryChanged, this, &QtPopoverHost::placeAgainSoon);
}

void QtPopoverHost::placeAgainSoon() {
    if (!shown_ || placingAgain_) {
        return;
    }
    // Once: a window manager taking a panel over moves, maps and lists it in
    // one go.
    placingAgain_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placingAgain_ = false;
            if (shown_) {
                place();
            }
        },
        Qt::QueuedConnection);
}

QtPopoverHost::~QtPopoverHost() {
    // Nobody is told about a closing that happens as the host goes.
    events_ = {};
    keyHandler_ = nullptr;
    keyboardGone_.cancel();
    cover_.reset();
}

void QtPopoverHost::setEvents(Events events) {
    events_ = std::move(events);
}

void QtPopoverHost::setContent(PopoverContentPtr content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // Later: the content may be in the middle of one of its own events.
        content_->deleteLater();
        content_ = nullptr;
    }
    auto* qtContent = dynamic_cast<QtPopoverContent*>(content.get());
    if (!qtContent || !qtContent->widget()) {
        return;
    }
    QWidget* widget = qtContent->take().release();
    layout()->addWidget(widget);
    content_ = widget;
    setAccessibleName(widget->accessibleName());
}

void QtPopoverHost::show(std::optional<PopoverAnchor> anchor) {
    if (shown_) {
        return;
    }
    if (kindNow_) {
        becomeKind(kindNow_());
    }
    anchor_ = anchor;
    // The panel the click came from, while it is still the window there.
    panels_->clickedAt(anchor ? std::optional<QPoint>(QPoint(static_cast<int>(anchor->x),
                                                             static_cast<int>(anchor->y)))
                              : std::nullopt);
    // Mapped at its final size and place: nothing moves it once shown
    // unless its content or the desktop around it changes.
    fit();
    if (events_.willShow) {
        events_.willShow();
    }
    shown_ = true;
    if (movedByCompositor() && testAttribute(Qt::WA_WState_Created) && !windowUnshown_) {
        // Sway runs its rules for a window once in the window's life
        // (placeOnMapInCompositor): each showing is a new X window, which
        // meets the rules anew. It is made as the last showing ends
        // (makeNextWindow); this one comes too soon after it.
        destroy();
    }
    windowUnshown_ = false;
    if (kind_ == Kind::keyWindow && !testAttribute(Qt::WA_WState_Created)) {
        makeWindow();
    }
    // The role once the window is made: on a window made before the showing
    // it reaches Sway, which follows the window's properties from a moment
    // after it is made (a role given before that it learns of at all only
    // with a later one).
    placeOnMapInCompositor();
    if (windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);  // Qt keeps it once however often
    }
    closingClick_.reset();
    pointerLeftAt_.reset();
    closeTheOthers();
    QWidget::show();
    // A key window must take the keyboard, or Escape and the closing on a
    // click elsewhere have nothing to go by. A popup has the keyboard by its
    // grab: given the input focus too, it would lose it again as soon as the
    // window manager moves the focus (xfwm4 did, just after the panel took
    // new items).
    if (kind_ == Kind::keyWindow) {
        // Sway puts a window it maps on top, and answers any request of the
        // window's own to configure it, a raise included, by centring it
        // on the output again.
        if (!movedByCompositor()) {
            raise();
        }
        activateWindow();
        pressWatch_->start();
        coverTheDesktop();
    } else {
        grab_->take();
    }
    // The window may have kept the keyboard since it was last hidden; else
    // it arrives through focusWindowChanged.
    hasKeyboard_ = windowHandle() != nullptr && QGuiApplication::focusWindow() == windowHandle();
    askCompositor();
}

void QtPopoverHost::closeTheOthers() {
    // One popover at a time: a key window that does not hold the keyboard
    // (it followed the pointer elsewhere) hears nothing of the click that
    // opens the next one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* other = qobject_cast<QtPopoverHost*>(window);
        if (other != nullptr && other != this && other->isShown()) {
            other->performClose();
        }
    }
}

bool QtPopoverHost::closedByAClickJustNow() const {
    // A click elsewhere followed at once by one on the item is two clicks:
    // the pointer has moved between them.
    return closingClick_ &&
           std::chrono::steady_clock::now() - closingClick_->at < closingClickLasts &&
           (QCursor::pos() - closingClick_->where).manhattanLength() <= closingClickReach;
}

void QtPopoverHost::performClose() {
    if (shown_) {
        hide();  // hideEvent tells the controller
    }
}

std::optional<QPoint> QtPopoverHost::placeFor(QSize size) {
    const auto rectOf = [](const QRect& rect) {
        return ScreenRect{rect.x(), rect.y(), rect.width(), rect.height()};
    };
    // Sway knows where its bars are, once it has answered; X knows its docks
    // and work area.
    const std::vector<sway_ipc::ShownWorkspace> workspaces =
        knownWorkspaces().value_or(std::vector<sway_ipc::ShownWorkspace>{});
    const auto centreOf = [](const ScreenRect& rect) {
        return QPoint(static_cast<int>(rect.midX()), static_cast<int>(rect.midY()));
    };
    QScreen* screen = nullptr;
    if (anchor_) {
        screen = QGuiApplication::screenAt(
            QPoint(static_cast<int>(anchor_->x), static_cast<int>(anchor_->y)));
    } else {
        // Nobody knows where the click was: on the output Sway has focused.
        for (const sway_ipc::ShownWorkspace& workspace : workspaces) {
            if (workspace.focused) {
                screen = QGuiApplication::screenAt(centreOf(workspace.area));
            }
        }
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    PopoverScreen where{rectOf(screen->geometry()), rectOf(screen->availableGeometry()), {}};
    if (const auto usable = sway_ipc::usableArea(workspaces, where.bounds)) {
        where.available = *usable;
    }
    for (const QRect& panel : panels_->panels()) {
        if (panel.intersects(screen->geometry())) {
            where.panels.push_back(rectOf(panel));
        }
    }
    const PopoverAnchor anchor = anchor_.value_or(PopoverPlacement::trayEnd(where));
    const LayoutPoint topLeft =
        PopoverPlacement::topLeft(anchor, size.width(), size.height(), where);
    const bool newPlace = !shown_ || topLeft.x != placedAt_.x || topLeft.y != placedAt_.y;
    placedAt_ = topLeft;
    if (!movedByCompositor() && newPlace) {
        logger().info("popover placed at {},{}", static_cast<int>(topLeft.x),
                      static_cast<int>(topLeft.y));
    }
    return QPoint(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y));
}

bool QtPopoverHost::movesItself() const {
    // Sway answers a shown window's own request to move by centring it
    // again: there only Sway moves it (moveInCompositor).
    return !movedByCompositor() || !shown_;
}

void QtPopoverHost::place() {
    if (resizingTo_) {
        resizeInCompositor(*resizingTo_);  // at the place for the new size
        return;
    }
    const std::optional<QPoint> topLeft = placeFor(size());
    if (topLeft && movesItself()) {
        move(*topLeft);
    }
    moveInCompositor();
}

void QtPopoverHost::fit() {
    ensurePolished();  // the content's style decides its size
    const QSize wanted = layout()->totalSizeHint();
    if (shown_ && (resizingTo_ ? wanted == *resizingTo_ : wanted == size())) {
        return;  // most of the layout requests a shown popover gets
    }
    if (shown_ && movedByCompositor() && knownWorkspaces()) {
        resizeInCompositor(wanted);
        return;
    }
    const std::optional<QPoint> topLeft = placeFor(wanted);
    // The size and the place go to the window system in one request: a
    // resize at the old place and then a move would reach it as two, and
    // in between a popover that grew above a bottom panel covers the
    // panel's edge. Qt holds every size asked for within the window's fixed
    // size, so the bounds first take in both sizes.
    setMinimumSize(minimumSize().boundedTo(wanted));
    setMaximumSize(maximumSize().expandedTo(wanted));
    if (topLeft && movesItself()) {
        setGeometry(QRect(*topLeft, wanted));
    } else {
        resize(wanted);
    }
    setFixedSize(wanted);
    if (shown_ && movedByCompositor()) {
        // Sway centres a window again when it takes the window's own
        // request to resize, which may reach it after a move asked over
        // its socket: the move waits for the new size to arrive.
        moveOnceResized_ = true;
    } else {
        moveInCompositor();
    }
}

bool QtPopoverHost::movedByCompositor() const {
    return compositor_ && kind_ == Kind::keyWindow;
}

void QtPopoverHost::makeWindow() {
    // The window type reaches the X window only once it exists: set before,
    // Qt's own typing from the window flags replaces it.
    winId();
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, false);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
}

void QtPopoverHost::makeNextWindow() {
    if (shown_ || !movedByCompositor() || windowUnshown_) {
        return;
    }
    if (testAttribute(Qt::WA_WState_Created)) {
        destroy();
    }
    makeWindow();
    windowUnshown_ = true;
}

void QtPopoverHost::setCompositor(std::shared_ptr<const SwayCompositor> compositor) {
    compositor_ = std::move(compositor);
    workspaces_.reset();
    // The first showing's window, made well before it.
    makeNextWindow();
    // Where the bars are, known before the first showing places the popover.
    askCompositor();
}

void QtPopoverHost::askCompositor() {
    if (!compositor_) {
        return;
    }
    // The popover is placed by what Sway said last until it says again where
    // its bars are; it is asked once a showing, after what the showing asked
    // already.
    if (!compositorTalk_ || compositorTalk_->isOver()) {
        compositorTalk_ = compositor_->converse(compositorPatience);
    }
    compositorTalk_->askWorkspaces(
        [this](std::optional<std::vector<sway_ipc::ShownWorkspace>> workspaces) {
            if (!workspaces) {
                return;  // no answer: the popover stays where it is
            }
            compositor_->rememberWorkspaces(*workspaces);
            workspaces_ = std::move(*workspaces);
            if (shown_) {
                place();
            }
        });
}

std::optional<std::vector<sway_ipc::ShownWorkspace>> QtPopoverHost::knownWorkspaces() const {
    if (workspaces_ || !compositor_) {
        return workspaces_;
    }
    return compositor_->lastWorkspaces();
}

void QtPopoverHost::placeOnMapInCompositor() {
    if (!movedByCompositor()) {
        return;
    }
    // Sway draws a window it maps in the middle of the focused output, and
    // a move asked once it is mapped comes a few frames late: its rules for
    // the role the window bears as it maps move it before Sway first draws
    // it, on whichever output, and give it the keyboard there. The rules,
    // the same for every place, go first on the socket the showing's
    // questions follow; Sway keeps one of each.
    const std::optional<std::string> role =
        knownWorkspaces() ? sway_ipc::placeRole(popoverRole, {placedAt_.x, placedAt_.y})
                          : std::nullopt;
    if (!role) {
        // No place known yet, or none X can name: Sway centres it, and it
        // is moved once Sway shows it.
        setWindowRole(QString::fromLatin1(popoverRole.data(), popoverRole.size()));
        return;
    }
    setWindowRole(QString::fromStdString(*role));
    if (!compositorTalk_ || compositorTalk_->isOver()) {
        compositorTalk_ = compositor_->converse(compositorPatience);
    }
    compositorTalk_->runCommand(sway_ipc::placingRules(popoverRole));
}

void QtPopoverHost::resizeInCompositor(QSize size) {
    // Sway answers a shown window's own request for a new size by centring
    // it on its output, where it is seen until moved back: Sway is asked to
    // give the size together with the place for it instead. The window's
    // bounds take in both sizes meanwhile (hints alone, no request to
    // configure it); the content is laid out anew once the size arrives.
    const std::optional<QPoint> topLeft = placeFor(size);
    if (!topLeft) {
        return;
    }
    resizingTo_ = size;
    moveOnceResized_ = false;
    setMinimumSize(minimumSize().boundedTo(size));
    setMaximumSize(maximumSize().expandedTo(size));
    moveTalk_ = compositor_->converse(compositorPatience);
    moveTalk_->placeWindowOnceShown(
        static_cast<std::uint32_t>(winId()),
        [this, size] {
            return ScreenRect{static_cast<int>(placedAt_.x), static_cast<int>(placedAt_.y),
                              size.width(), size.height()};
        },
        [this](SwayConversation::Move move) {
            logMove(move, placedAt_, moveTalk_ && moveTalk_->isOver());
            if (move == SwayConversation::Move::done || !resizingTo_) {
                return;
            }
            // Sway did not give it: the window takes the size itself, is
            // centred by Sway, and is moved back once it has the size.
            const QSize wanted = *resizingTo_;
            resizingTo_.reset();
            moveOnceResized_ = true;
            resize(wanted);
        });
}

void QtPopoverHost::moveInCompositor() {
    // Until Sway has said where its bars are there is no place to move to;
    // a Sway that did not answer is not asked to move.
    if (!movedByCompositor() || !shown_ || !knownWorkspaces()) {
        return;
    }
    // Each move is a conversation of its own, with all of its patience: one
    // asked late in the showing's conversation (the content resized soon
    // after showing) would be cut off by that one's end and taken for a Sway
    // that did not answer. A move still waiting in the last one goes with it.
    moveTalk_ = compositor_->converse(compositorPatience);
    moveTalk_->moveWindowOnceShown(
        static_cast<std::uint32_t>(winId()),
        [this] {
            return sway_ipc::Point{placedAt_.x, placedAt_.y};
        },
        [this](SwayConversation::Move move) {
            logMove(move, placedAt_, moveTalk_ && moveTalk_->isOver());
        });
}

bool QtPopoverHost::eventFilter(QObject* watched, QEvent* event) {
    // The window, unlike the widget, hears of a new size only once the
    // window system has given it.
    if (watched == windowHandle() && event->type() == QEvent::Resize && moveOnceResized_) {
        moveOnceResized_ = false;
        moveInCompositor();
    }
    return QWidget::eventFilter(watched, event);
}

void QtPopoverHost::coverTheDesktop() {
    if (!coversNow_ || !coversNow_()) {
        return;
    }
    if (!cover_) {
        cover_ =
            std::make_unique<PressCover>([this](QPoint where) { closedByAPressAt(where); }, clock_);
    }
    cover_->cover(frameGeometry());
}

bool QtPopoverHost::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && shown_ && cover_ &&
        cover_->covers()) {
        cover_->cover(frameGeometry());  // the popover's frame stays open
    }
    if (event->type() == QEvent::Resize && resizingTo_ && size() == *resizingTo_) {
        // Sway gave the size it was asked for: the bounds hold it alone
        // again, which asks nothing of the window system at this size.
        resizingTo_.reset();
        setMinimumSize(size());
        setMaximumSize(size());
    }
    if (event->type() == QEvent::LayoutRequest && shown_) {
        fit();  // the content may ask for another size: stay beside the anchor
    }
    return handled;
}

void QtPopoverHost::becomeKind(Kind kind) {
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    // Hidden here, as new flags need. The type after the flags, which type
    // the window themselves.
    setWindowFlags(windowFlagsOf(kind_));
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, false);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, kind_ == Kind::keyWindow);
}

void QtPopoverHost::focusWindowChanged(QWindow* now) {
    if (kind_ != Kind::keyWindow) {
        return;  // a popup's grab sees the clicks elsewhere itself
    }
    // Followed through the focus window rather than the widget's activation:
    // Qt counts a tool window active while any window of the app is.
    if (now != nullptr && now == windowHandle()) {
        hasKeyboard_ = true;
        keyboardGone_.cancel();
        return;
    }
    if (!hasKeyboard_) {
        return;
    }
    hasKeyboard_ = false;
    if (keyboardFollowedThePointer()) {
        // Sway's focus follows the pointer: the pointer passed over another
        // window on its way, which is no click there. It gives the keyboard
        // back when the pointer comes back.
        logger().info("popover stays open: the keyboard followed the pointer to another window");
        return;
    }
    if (shown_) {
        keyboardGone_.cancel();
        keyboardGone_ = clock_->postAfter(keyboardGrace_, [this] { keyboardStayedAway(); });
    }
}

bool QtPopoverHost::keyboardFollowedThePointer() const {
    // Only Sway is known to move the keyboard with the pointer by default;
    // elsewhere a click soon after leaving the popover closes it.
    return compositor_ != nullptr && pointerLeftAt_ &&
           std::chrono::steady_clock::now() - *pointerLeftAt_ < keyboardFollowsPointerWithin;
}

void QtPopoverHost::enterEvent(QEnterEvent* event) {
    pointerLeftAt_.reset();
    QWidget::enterEvent(event);
}

void QtPopoverHost::leaveEvent(QEvent* event) {
    pointerLeftAt_ = std::chrono::steady_clock::now();
    QWidget::leaveEvent(event);
}

void QtPopoverHost::keyboardStayedAway() {
    if (shown_ && !hasKeyboard_ && events_.didResignKey) {
        auto didResignKey = events_.didResignKey;  // may close us
        didResignKey();
    }
}

void QtPopoverHost::keyPressEvent(QKeyEvent* event) {
    const PopoverKeyEvent key{event->key() == Qt::Key_Escape, true};
    if (keyHandler_) {
        auto handler = keyHandler_;  // may remove itself
        if (handler(key)) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void QtPopoverHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The grab, if any, has let go as the window hid.
    // The next showing asks Sway again, and is placed meanwhile by what Sway
    // said last.
    compositorTalk_.reset();
    moveTalk_.reset();
    keyboardGone_.cancel();
    hasKeyboard_ = false;
    moveOnceResized_ = false;
    resizingTo_.reset();
    if (cover_) {
        cover_->uncover();
    }
    if (!shown_) {
        return;
    }
    shown_ = false;
    // The next showing's window, made once this one is gone.
    QMetaObject::invokeMethod(
        this, [this] { makeNextWindow(); }, Qt::QueuedConnection);
    if (events_.didClose) {
        auto didClose = events_.didClose;
        didClose();
    }
}

void QtPopoverHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(Theme::Surface::window()));
    p.setPen(toQColor(Theme::Surface::cardBorder()));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quillmere
