#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "App/MenuBar/PopoverHost.h"
#include "App/MenuBar/PopoverWindowKind.h"
#include "App/Models/LayoutRect.h"
#include "Platform/MainExecutor.h"
#include "Platform/SwayMessages.h"

class QScreen;
class QWindow;

namespace quillmere {

class DesktopPanels;
class PopupGrab;
class PressCover;
class PressWatch;
class SwayCompositor;
class SwayConversation;

// A status item's popover window: frameless, placed at the click, opening
// away from the panel, closing on a click outside it and on Escape. It takes
// its size from its content and keeps its place beside the anchor when the
// content grows or shrinks, and beside the panel when the panel or the
// screen's usable area changes while it is open.
//
// Two kinds of window do that (PopoverWindowKind says which tray needs
// which):
// - A popup: it holds pointer and keyboard, so it sees Escape, and closes
//   on a press anywhere else, which goes on to what it was aimed at
//   (PopupGrab).
// - A key window: a window that takes the keyboard when shown, so Escape
//   reaches it, and reports losing it for a quarter of a second (a click or
//   a key elsewhere), on which its controller closes it. Under Sway, whose
//   keyboard follows the pointer, a keyboard that leaves as the pointer
//   leaves the window went with the pointer, not with a click: the window
//   stays, and gets the keyboard back when the pointer comes back. It also
//   closes on a press outside it that the X server reports (PressWatch):
//   GNOME Shell moves the keyboard for no click on its desktop or top bar.
//   It is an ordinary top-level of the utility type, stays on top and
//   belongs to no other window: the app has none shown to belong to. Where
//   the X server hears of neither (GNOME Shell on Wayland), the rest of the
//   desktop is covered while it shows, and a press on the cover closes it
//   (PressCover).
//
// Under Sway, which centres every window it manages, a key window is mapped
// at its place by Sway's rules for the role it bears, and moved there again
// through the compositor once Sway has said anew where its bars are; a new
// size once shown is Sway's to give too. The app never waits for Sway
// meanwhile.
//
// Neither kind animates: the animation flag is kept and has no effect.
class QtPopoverHost final : public QWidget, public PopoverHost {
    Q_OBJECT

public:
    using Kind = PopoverWindowKind;

    explicit QtPopoverHost(Kind kind, QWidget* parent = nullptr);
    ~QtPopoverHost() override;

    // Where the tray that shows the items can change while the app runs (a
    // panel that starts later or takes over), the kind it needs is asked
    // for again before each showing.
    using KindSource = std::function<Kind()>;
    void setKindSource(KindSource kindNow) { kindNow_ = std::move(kindNow); }
    // Whether a key window covers the rest of the desktop while it shows
    // (popoverCoversTheDesktop), asked before each showing; never unless
    // set.
    using CoverSource = std::function<bool()>;
    void setCoverSource(CoverSource coversNow) { coversNow_ = std::move(coversNow); }
    // How long a key window's keyboard must stay elsewhere before it closes
    // (a quarter of a second unless set), timed on `clock` (the event loop's
    // unless set).
    void setKeyboardGrace(std::chrono::milliseconds grace) { keyboardGrace_ = grace; }
    void setClock(std::shared_ptr<MainExecutor> clock) { clock_ = std::move(clock); }
    // The compositor that places the app's windows itself, if it is Sway;
    // asked at once where its bars are.
    void setCompositor(std::shared_ptr<const SwayCompositor> compositor);

    void setEvents(Events events) override;
    void setAnimates(bool animates) override { animates_ = animates; }
    bool animates() const override { return animates_; }
    void setContent(PopoverContentPtr content) override;
    bool hasContent() const override { return !content_.isNull(); }
    // A key window is activated as it shows; a popup takes the keyboard by
    // its grab.
    void activateApplication() override {}
    void show(std::optional<PopoverAnchor> anchor) override;
    void performClose() override;
    bool isShown() const override { return shown_; }
    bool closedByAClickJustNow() const override;
    void installKeyMonitor(KeyHandler handler) override { keyHandler_ = std::move(handler); }
    void removeKeyMonitor() override { keyHandler_ = nullptr; }

    Kind kind() const { return kind_; }
    QWidget* content() const { return content_.data(); }
    // Where the last showing was anchored (none: at the tray's end of the
    // panel).
    std::optional<PopoverAnchor> anchor() const { return anchor_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the popover stands beside its anchor at `size` (none: no screen
    // to stand on).
    std::optional<QPoint> placeFor(QSize size);
    bool movesItself() const;
    // Stand beside the anchor at the popover's size now (place) or at its
    // content's (fit); where Sway moves it, Sway is asked to.
    void place();
    void fit();
    // Places a shown popover again once the events at hand are handled: the
    // usable area or a panel changed.
    void placeAgainSoon();
    void followScreen(QScreen* screen);
    void askCompositor();
    // What Sway said last of its workspaces, to this popover or another.
    std::optional<std::vector<sway_ipc::ShownWorkspace>> knownWorkspaces() const;
    // Has Sway map the window at its place.
    void placeOnMapInCompositor();
    // The X window of a key window, typed. Under Sway the next showing's is
    // made while hidden, so that Sway follows its properties well before it
    // maps it (makeNextWindow).
    void makeWindow();
    void makeNextWindow();
    void moveInCompositor();
    // Has Sway give the shown popover `size` with the place that goes with
    // it: a window that resizes itself is centred by Sway.
    void resizeInCompositor(QSize size);
    void keyboardStayedAway();
    bool keyboardFollowedThePointer() const;
    void closeTheOthers();
    // A press outside the popover, heard by its grab or its watch.
    void closedByAPressAt(QPoint where);
    // Covers the rest of the desktop where the X server hears no press
    // outside (coversNow_).
    void coverTheDesktop();
    bool movedByCompositor() const;
    void focusWindowChanged(QWindow* now);
    void becomeKind(Kind kind);

    Kind kind_;
    KindSource kindNow_;
    std::shared_ptr<const SwayCompositor> compositor_;
    // The showing's questions (and those before the first showing), and the
    // last move's.
    std::unique_ptr<SwayConversation> compositorTalk_;
    std::unique_ptr<SwayConversation> moveTalk_;
    // What Sway answered last: the workspaces it shows.
    std::optional<std::vector<sway_ipc::ShownWorkspace>> workspaces_;
    std::chrono::milliseconds keyboardGrace_;
    std::shared_ptr<MainExecutor> clock_;
    DelayedTaskHandle keyboardGone_;
    std::unique_ptr<PopupGrab> grab_;         // a popup's, while shown
    std::unique_ptr<PressWatch> pressWatch_;  // a key window's, while shown
    CoverSource coversNow_;
    std::unique_ptr<PressCover> cover_;  // a key window's where it covers, while shown
    std::unique_ptr<DesktopPanels> panels_;
    bool placingAgain_ = false;     // placeAgainSoon's call is on its way
    bool moveOnceResized_ = false;  // Sway moves it once the new size is the window's
    // The size Sway is to give the shown window, until the window has it.
    std::optional<QSize> resizingTo_;
    // The X window was made while hidden and has not been shown yet.
    bool windowUnshown_ = false;
    // The last press outside that closed a popup: when, and where.
    struct ClosingClick {
        std::chrono::steady_clock::time_point at;
        QPoint where;
    };
    std::optional<ClosingClick> closingClick_;
    std::optional<std::chrono::steady_clock::time_point> pointerLeftAt_;
    Events events_;
    KeyHandler keyHandler_;
    QPointer<QWidget> content_;
    std::optional<PopoverAnchor> anchor_;
    LayoutPoint placedAt_;  // the top-left corner placeFor() chose last
    bool animates_ = true;
    bool shown_ = false;
    bool hasKeyboard_ = false;  // a key window that has had the keyboard since shown
};

}  // namespace quillmere
