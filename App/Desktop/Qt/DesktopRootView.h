#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "App/Desktop/DesktopSection.h"
#include "App/Foundation/ObserverToken.h"

#include <QMessageBox>
class QVBoxLayout;

namespace quillmere {

class DesktopPalette;
class DesktopSession;
class DesktopSidebar;

// The whole content of the desktop window: the sidebar of sections beside
// the detail area, which holds only the selected section's page on the
// window colour; over both, while the session has a palette open, a clear
// backdrop that closes it on a click, with the palette 24 points from the
// top; and the confirmation for deleting all history while the session asks
// for it and history control exists. The user's density and chart palette
// reach every page through the view environment; a change of either rebuilds
// the open page at once, scrolled as it was and with the keyboard on the same
// control. The desktop's reduce motion travels the same way,
// live, without a rebuild: the palette and the pages stop animating.
class DesktopRootView final : public QWidget {
    Q_OBJECT

public:
    // Makes the page of a section; the assembly hands in the app's pages, and
    // this view names none. Without a factory every section shows
    // PlaceholderPage.
    using PageFactory = std::function<QWidget*(DesktopSection, DesktopSession&, QWidget* parent)>;
    // Makes the palette's view with its close action; none leaves the
    // backdrop alone.
    using PaletteViewFactory =
        std::function<QWidget*(DesktopPalette&, std::function<void()> close, QWidget* parent)>;

    explicit DesktopRootView(std::shared_ptr<DesktopSession> session, PageFactory pages = {},
                             PaletteViewFactory paletteView = {}, QWidget* parent = nullptr);
    ~DesktopRootView() override;

    DesktopSidebar* sidebar() const { return sidebar_; }
    // The page shown now; the only page that exists.
    QWidget* page() const { return page_; }
    QWidget* paletteOverlay() const { return overlay_; }
    QMessageBox* historyConfirmation() const { return confirmation_; }

    // Gives the keyboard to the page shown now, as when the window opens on
    // it from outside: to the control the page names, else its first one.
    void givePageTheKeyboard();

    // Whether the palette fades in and out: never while the desktop asks for
    // reduced motion, and not at all once turned off here.
    void setAnimatesPalette(bool animates) { animatesPalette_ = animates; }
    bool animatesPalette() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyEnvironment();
    // Shows the selected section's page; the keyboard goes with it.
    void showPage();
    // Makes the open page anew for a new environment, keeping the place, once
    // the event that changed it is done: a control on the page (the density
    // picker, inside its click) may set it, and must outlive that click.
    void scheduleRebuild();
    void rebuildPage();
    // Puts the selected section's page in place of the old one; whether the
    // keyboard was on the old one.
    bool replacePage();
    // Gives the keyboard to the page shown now.
    void focusPage(Qt::FocusReason reason);
    void updatePalette();
    void returnFocusFromPalette();
    void updateConfirmation();

    std::shared_ptr<DesktopSession> session_;
    PageFactory pages_;
    PaletteViewFactory paletteView_;
    std::shared_ptr<DesktopRootView*> self_;
    std::vector<ObserverToken> tokens_;
    DesktopSidebar* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* overlay_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    // Where the keyboard was when the palette opened, and what it changed:
    // on closing, the keyboard goes back there, or to the page the palette
    // brought up or searched.
    QPointer<QWidget> focusBeforePalette_;
    QPointer<QWidget> pageBeforePalette_;
    bool keyboardOnPage_ = false;
    bool searchedInPalette_ = false;
    bool animatesPalette_ = true;
    bool rebuildScheduled_ = false;
    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

}  // namespace quillmere
