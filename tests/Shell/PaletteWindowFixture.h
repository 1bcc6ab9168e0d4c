/*
 * Builds a whole desktop window around a SessionFixture, so that a test or picture can open the
 * command palette and type into it. The constructor fills in the services, creates the session
 * from them and then the root view from the session. The palette is made through two factories:
 * the session's makes the model, the root view's makes the widget. Both capture the window and
 * write what was searched or announced into its public vectors. Call open() before palette(),
 * which is null while the root view has no overlay.
 */
#pragma once

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Shell/CommandPaletteModel.h"
#include "App/Shell/Qt/CommandPaletteView.h"
#include "App/Shell/Qt/WindowPages.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/Shell/FakeMenuBar.h"

namespace quillmere::testing {

// The desktop window's content with the app's palette wired in, over a
// session whose services have a menu bar, a welcome opener and the user's
// overview tiles. Announcements are collected instead of spoken. A window
// that `fades` the palette in and out is shown on the (offscreen) screen, so
// Qt paints it as it would a real window; otherwise it is drawn only when
// rendered.
class PaletteWindow final : public QWidget {
public:
    explicit PaletteWindow(bool compact = false, bool fades = false) {
        // One settings object is shared by the services and the fake menu bar, so a change made
        // through either is seen by both.
        fixture_.services->menuBarSettings =
            std::make_shared<MenuBarSettings>(fixture_.defaults, true);
        fixture_.services->menuBarSettings->setEnabled(true, MenuBarModule::cpu);
        fixture_.services->menuBarSettings->setEnabled(true, MenuBarModule::network);
        fixture_.services->menuBarSettings->setCompactEnabled(compact);
        menuBar_ = std::make_shared<FakeMenuBar>(fixture_.services->menuBarSettings, true);
        fixture_.services->menuBar = menuBar_;
        fixture_.services->showWelcome = [] {};
        overview_ = std::make_shared<OverviewConfiguration>(fixture_.defaults, true);
        // The search callback holds the session weakly because the session hands out the model: a
        // strong reference kept there could make the two keep each other alive. The text is
        // recorded before the lock, so `searched` grows even when the session is gone.
        fixture_.services->makePalette = [this](DesktopSession& session, bool includeDebug) {
            std::weak_ptr<DesktopSession> weak = session.weak_from_this();
            auto model =
                CommandPaletteModel::make(PaletteCommand::catalog(session, includeDebug),
                                          fixture_.defaults, [this, weak](const std::string& text) {
                                              searched.push_back(text);
                                              if (const auto live = weak.lock()) {
                                                  live->findProcess(text);
                                              }
                                          });
            return std::shared_ptr<DesktopPalette>(model);
        };
        auto clock = FrameClock::create(fixture_.harness.executor);
        clock->attach(fixture_.links);
        session_ = DesktopSession::create(fixture_.models, overview_, fixture_.services, true,
                                          fixture_.defaults, clock, fixture_.environment());
        auto executor = fixture_.harness.executor;
        DesktopRootView::PaletteViewFactory views = [this, executor](DesktopPalette& palette,
                                                                     std::function<void()> close,
                                                                     QWidget* parent) -> QWidget* {
            // The cast holds because makePalette above builds nothing but CommandPaletteModel. The
            // view then gets shared ownership of that same model.
            auto* model = dynamic_cast<CommandPaletteModel*>(&palette);
            return new CommandPaletteView(
                model->shared_from_this(), std::move(close), executor,
                [this](const std::string& text) { announced.push_back(text); }, parent);
        };
        root_ = new DesktopRootView(session_, windowPages(), views, this);
        root_->setAnimatesPalette(fades);
        resize(1100, 720);
        // No layout ties the root view to this window, so it is given the size by hand.
        root_->resize(size());
        // The attribute has to be set before show(): the widget then counts as visible and handles
        // events without appearing on a screen.
        if (!fades) {
            setAttribute(Qt::WA_DontShowOnScreen);
        }
        show();
        QApplication::processEvents();
    }
    ~PaletteWindow() override {
        // The root view goes first, while the session and the fixture it was built on still exist.
        // Left to QWidget's own destructor, it would be deleted only after these members were
        // gone.
        delete root_;
        session_->tearDown();
    }

    void open() {
        session_->openPalette(false);
        QApplication::processEvents();
    }
    CommandPaletteView* palette() const {
        return root_->paletteOverlay() ? root_->paletteOverlay()->findChild<CommandPaletteView*>()
                                       : nullptr;
    }
    std::shared_ptr<CommandPaletteModel> model() const {
        return std::dynamic_pointer_cast<CommandPaletteModel>(session_->palette());
    }
    DesktopSession& session() { return *session_; }
    DesktopRootView& root() { return *root_; }
    SessionFixture& fixture() { return fixture_; }
    FakeMenuBar& menuBar() { return *menuBar_; }

    std::vector<std::string> announced;
    std::vector<std::string> searched;

private:
    // Members are destroyed from the bottom up, so the session is released before the overview,
    // the menu bar and the fixture it was made from.
    SessionFixture fixture_;
    std::shared_ptr<FakeMenuBar> menuBar_;
    std::shared_ptr<OverviewConfiguration> overview_;
    std::shared_ptr<DesktopSession> session_;
    DesktopRootView* root_;
};

}  // namespace quillmere::testing
