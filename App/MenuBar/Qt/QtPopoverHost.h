#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "App/MenuBar/PopoverHost.h"

namespace quillmere {

// A status item's popover window: a frameless popup placed at the click,
// opening away from the panel, closing on a click outside it (the window
// system's popup behaviour) and on Escape. It takes its size from its
// content and keeps its place beside the anchor when the content grows or
// shrinks.
//
// Qt popups do not animate: the animation flag is kept and has no effect.
class QtPopoverHost final : public QWidget, public PopoverHost {
    Q_OBJECT

public:
    explicit QtPopoverHost(QWidget* parent = nullptr);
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

    Events events_;
    KeyHandler keyHandler_;
    QPointer<QWidget> content_;
    std::optional<PopoverAnchor> anchor_;
    bool animates_ = true;
    bool activate_ = false;
    bool shown_ = false;
};

}  // namespace quillmere
