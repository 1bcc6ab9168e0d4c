#pragma once

#include <QWidget>

#include <memory>

#include "App/Shell/WelcomeWindowHost.h"

namespace quillmere {

// The welcome window: a top-level window 520 x 704 points (at least 520 x
// 416) where the screen has room, else as tall as its usable area allows,
// titled "Welcome to Quillmere", kept when closed so the next opening comes
// back where the user left it. Escape closes it only while it has the
// focus; a window manager's close reaches the controller as a close.
class QtWelcomeWindow final : public QWidget, public WelcomeWindowHost {
    Q_OBJECT

public:
    explicit QtWelcomeWindow(std::weak_ptr<WelcomeWindowEvents> events);
    ~QtWelcomeWindow() override;

    void installContent(std::shared_ptr<WelcomeModel> model, std::function<void()> onOpenOverview,
                        std::function<void()> onDone) override;
    void removeContent() override;
    void center() override;
    void bringToFront() override;
    void close() override;

    QWidget* content() const { return content_; }

    static WelcomeWindowFactory factory();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::weak_ptr<WelcomeWindowEvents> events_;
    QWidget* content_ = nullptr;
};

}  // namespace quillmere
