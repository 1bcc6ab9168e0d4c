#pragma once

#include <QMainWindow>

#include <memory>

#include "App/Desktop/DesktopWindowHost.h"
#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Desktop/Qt/TimerDisplayLink.h"

namespace quillmere {

class UserDefaults;

// The desktop window: 1100 x 720 at first, never smaller than 720 x 480,
// centred unless a frame saved under DesktopWindowSpec's autosave name wins (the
// frame is saved when the window closes, which the app also does at quit).
// The title follows the section and stays visible, since the window
// manager draws it. Brought forward from outside, it gives its page the
// keyboard. Closing tells the controller and keeps the window.
//
// Visible means shown, not minimised and exposed; Qt cannot tell a window
// covered by others on X11 or Wayland, so a covered window still counts as
// visible.
class QtDesktopWindow final : public QMainWindow, public DesktopWindowHost {
    Q_OBJECT

public:
    QtDesktopWindow(const DesktopWindowSpec& spec, std::weak_ptr<DesktopWindowEvents> events,
                    std::shared_ptr<UserDefaults> defaults,
                    DesktopRootView::PageFactory pages = {},
                    DesktopRootView::PaletteViewFactory paletteView = {});
    ~QtDesktopWindow() override;

    void setTitle(const std::string& title) override;
    void installContent(std::shared_ptr<DesktopSession> session) override;
    void removeContent() override;
    DisplayLinkSource& displayLinkSource() override { return links_; }
    void bringToFront() override;
    bool isShown() const override;
    bool isMinimized() const override;
    bool isExposed() const override;

    DesktopRootView* rootView() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void visibilityChanged();
    void saveFrame();

    DesktopWindowSpec spec_;
    std::weak_ptr<DesktopWindowEvents> events_;
    std::shared_ptr<UserDefaults> defaults_;
    DesktopRootView::PageFactory pages_;
    DesktopRootView::PaletteViewFactory paletteView_;
    TimerDisplayLinkSource links_;
};

// Makes QtDesktopWindow for the controller.
class QtDesktopWindowFactory final : public DesktopWindowFactory {
public:
    explicit QtDesktopWindowFactory(std::shared_ptr<UserDefaults> defaults,
                                    DesktopRootView::PageFactory pages = {},
                                    DesktopRootView::PaletteViewFactory paletteView = {});

    std::unique_ptr<DesktopWindowHost> makeWindow(const DesktopWindowSpec& spec,
                                                  std::weak_ptr<DesktopWindowEvents> events) override;

private:
    std::shared_ptr<UserDefaults> defaults_;
    DesktopRootView::PageFactory pages_;
    DesktopRootView::PaletteViewFactory paletteView_;
};

}  // namespace quillmere
