/*
 * Registers gallery entries that picture the whole desktop window, for each section at each
 * density, and the question asked before history is deleted. A window entry is a closure that
 * builds a WindowSubject when called, with its own fixture, session and root view, so a section or
 * density set for one picture does not reach another.
 */
#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <string>

#include "App/Desktop/Qt/DeleteHistoryBox.h"
#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Shell/Qt/WindowPages.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// The window's content over a session of its own; the fixture lives as long
// as the view.
class WindowSubject final : public QWidget {
public:
    WindowSubject(DesktopSection section, Theme::Density density, bool hasBattery) {
        // Set before the session and the view exist, so the page is built in this density and not
        // rebuilt for it later.
        fixture_.settings->setDensity(density);
        auto clock = FrameClock::create(fixture_.harness.executor);
        clock->attach(fixture_.links);
        session_ = DesktopSession::create(fixture_.models,
                                          std::make_shared<OverviewConfiguration>(
                                              fixture_.defaults, hasBattery),
                                          fixture_.services,
                                          hasBattery, fixture_.defaults, clock,
                                          fixture_.environment());
        session_->setSelection(section);
        root_ = new DesktopRootView(session_, windowPages(), {}, this);
        root_->setAnimatesPalette(false);
        resize(1100, 720);
        root_->resize(size());
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
    }
    ~WindowSubject() override {
        // The view goes first, while the session it shows still stands. Left to QWidget's
        // destructor as a child, it would be deleted only after session_ and fixture_ were gone.
        delete root_;
        session_->tearDown();
    }

private:
    testing::SessionFixture fixture_;
    std::shared_ptr<DesktopSession> session_;
    DesktopRootView* root_;
};

gallery::MakeSubject window(DesktopSection section, Theme::Density density, bool hasBattery = true) {
    // Captured by value, because the closure is called after the arguments of window() have gone.
    return [=](const gallery::Context&) {
        return gallery::Subject{std::make_unique<WindowSubject>(section, density, hasBattery)};
    };
}

struct Registrations {
    std::vector<gallery::Registration> entries;
    Registrations() {
        for (DesktopSection section : allDesktopSections) {
            for (auto density : Theme::allDensities) {
                entries.emplace_back("DesktopWindow",
                                     "window-" + std::string(rawValue(section)) + "-" +
                                         std::string(Theme::rawValue(density)),
                                     window(section, density));
            }
        }
        // The loop leaves hasBattery at its default of true, so the machine without a battery
        // needs an entry of its own.
        entries.emplace_back("DesktopWindow", "window-battery-without-battery",
                             window(DesktopSection::battery, Theme::Density::comfortable, false));
    }
};

const Registrations registrations;

// The question before all history is deleted, as the settings page and the
// window ask it, at the size it opens at.
const gallery::Registration deleteHistory{
    "DesktopWindow", "delete-history", [](const gallery::Context&) {
        QMessageBox* box = DeleteHistoryBox::open(nullptr, nullptr, {});
        // The subject returned below owns the box; if closing deleted it as well, it would be
        // freed twice.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        QApplication::processEvents();
        return gallery::Subject{std::unique_ptr<QWidget>(box)};
    }};

}  // namespace
}  // namespace quillmere
