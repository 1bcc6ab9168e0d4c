#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "App/MenuBar/PopoverHost.h"

class QWindow;

namespace quillmere {

// A status item's popover window: frameless, placed at the click, opening
// away from the panel, closing on a click outside it and on Escape. It takes
// its size from its content and keeps its place beside the anchor when the
// content grows or shrinks.
//
// Two kinds of window do that, one for each kind of session:
// - On X11 a popup: it grabs pointer and keyboard, so it sees Escape and
//   closes on a click anywhere else.
// - On a Wayland session, where this app runs on Xwayland, a popup's grab
//   reaches only X windows: clicks on the panel or the desktop and keys typed
//   there never arrive. There it is a tool window that takes the keyboard
//   when shown, so Escape reaches it, and reports losing it (a click or a key
//   elsewhere), on which its controller closes it.
//
// Neither kind animates: the animation flag is kept and has no effect.
class QtPopoverHost final : public QWidget, public PopoverHost {
    Q_OBJECT

public:
    enum class Kind { popup, keyWindow };

    // The kind that closes as it should in this session (XDG_SESSION_TYPE,
    // WAYLAND_DISPLAY).
    static Kind kindForThisSession();

    explicit QtPopoverHost(Kind kind = kindForThisSession(), QWidget* parent = nullptr);
    ~QtPopoverHost() override;

    void setEvents(Events events) override;
    void setAnimates(bool animates) override { animates_ = animates; }
    bool animates() const override { return animates_; }
    void setContent(PopoverContentPtr content) override;
    bool hasContent() const override { return !content_.isNull(); }
    void activateApplication() override { activate_ = true; }
    void show(std::optional<PopoverAnchor> anchor) override;
    void performClose() override;
    bool isShown() const override { return shown_; }
    void installKeyMonitor(KeyHandler handler) override { keyHandler_ = std::move(handler); }
    void removeKeyMonitor() override { keyHandler_ = nullptr; }

    Kind kind() const { return kind_; }
    QWidget* content() const { return content_.data(); }
    // Where the last showing was anchored.
    std::optional<PopoverAnchor> anchor() const { return anchor_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void focusWindowChanged(QWindow* now);

    Kind kind_;
    Events events_;
    KeyHandler keyHandler_;
    QPointer<QWidget> content_;
    std::optional<PopoverAnchor> anchor_;
    bool animates_ = true;
    bool activate_ = false;
    bool shown_ = false;
    bool hasKeyboard_ = false;  // a key window that has had the keyboard since shown
};

}  // namespace quillmere
