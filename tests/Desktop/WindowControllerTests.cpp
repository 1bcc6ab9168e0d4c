/*
 * Drives a DesktopWindowController through showing, visibility changes, a sampling stop and
 * closing, with a fake window in place of the toolkit's. The controller gets that window from a
 * fake factory, which keeps the weak events handle passed to it; the fixture sends visibility and
 * close notices back through that handle. Results are read from the session, the window and three
 * records: the factory's journal of window calls, the dock's calls, and the fixture's journal of
 * leases, which take() empties so that a later check sees new entries alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/DesktopWindowController.h"
#include "Platform/RecordingSinks.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

using testing::FakeDisplayLinkSource;
using testing::SessionFixture;
using Strings = std::vector<std::string>;

class FakeWindow final : public DesktopWindowHost {
public:
    // The journal is the factory's own and is held by reference, so the factory has to outlive the
    // window.
    FakeWindow(std::shared_ptr<ManualExecutor> main, Strings& journal)
        : links(std::move(main)), journal_(journal) {}

    void setTitle(const std::string& text) override { title = text; }
    void installContent(std::shared_ptr<DesktopSession> session) override {
        content = session;
        journal_.push_back("install");
    }
    void removeContent() override {
        content.reset();
        journal_.push_back("remove");
    }
    DisplayLinkSource& displayLinkSource() override { return links; }
    void bringToFront() override {
        shown = true;
        journal_.push_back("front");
    }
    bool isShown() const override { return shown; }
    bool isMinimized() const override { return minimized; }
    bool isExposed() const override { return exposed; }

    std::string title;
    std::shared_ptr<DesktopSession> content;
    FakeDisplayLinkSource links;
    bool shown = false;
    bool minimized = false;
    // Exposed from the start, so bringToFront alone makes the window count as visible and show()
    // needs no notice from a test.
    bool exposed = true;

private:
    Strings& journal_;
};

class FakeWindowFactory final : public DesktopWindowFactory {
public:
    explicit FakeWindowFactory(std::shared_ptr<ManualExecutor> main) : main_(std::move(main)) {}
    std::unique_ptr<DesktopWindowHost> makeWindow(const DesktopWindowSpec& spec,
                                                  std::weak_ptr<DesktopWindowEvents> e) override {
        specs.push_back(spec);
        events = std::move(e);
        return std::make_unique<FakeWindow>(main_, journal);
    }
    std::vector<DesktopWindowSpec> specs;
    std::weak_ptr<DesktopWindowEvents> events;
    Strings journal;

private:
    std::shared_ptr<ManualExecutor> main_;
};

struct ControllerFixture : SessionFixture {
    // Made before the constructor body, which hands it to the controller, and declared ahead of
    // the controller so that it is released after it.
    std::shared_ptr<FakeWindowFactory> factory =
        std::make_shared<FakeWindowFactory>(harness.executor);
    std::shared_ptr<DesktopWindowController> controller;

    explicit ControllerFixture(bool hasBattery = true) {
        controller = DesktopWindowController::create(services, overview, models, hasBattery,
                                                     defaults, harness.executor, factory,
                                                     environment());
    }
    // Use it only after a show has made the window: neither the pointer nor the cast is checked.
    FakeWindow& window() { return *static_cast<FakeWindow*>(controller->window()); }
    // The window reports what its toolkit told it.
    void changeVisibility() { factory->events.lock()->windowVisibilityChanged(); }
    void close() { factory->events.lock()->windowWillClose(); }
};

TEST(WindowControllerTests, TheFirstShowMakesTheWindowAndOneSessionOnTheRestoredSection) {
    ControllerFixture f;
    // Stored before the first show, because show() without a section takes the stored selection
    // for the new session.
    f.defaults->setString(DesktopSession::selectionKey, "gpu");
    LogCapture logs;
    f.controller->show();
    ASSERT_NE(f.controller->window(), nullptr);
    ASSERT_EQ(f.factory->specs.size(), 1u);
    EXPECT_EQ(f.factory->specs[0], (DesktopWindowSpec{1100, 720, 720, 480, "DesktopWindow"}));
    auto session = f.controller->session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(f.window().content, session);
    EXPECT_EQ(session->selection(), DesktopSection::gpu);
    EXPECT_EQ(f.window().title, "GPU & Neural Engine");
    EXPECT_EQ(f.dock->calls, (Strings{"regular", "activate"}));
    EXPECT_TRUE(f.policy->openWindows().contains(ActivationPolicyController::AppWindow::desktop));
    EXPECT_TRUE(session->isVisible());
    EXPECT_EQ(f.journal->take(), (Strings{"take silicon gpu 1", "take silicon power 1"}));

    f.controller->show(DesktopSection::network);
    EXPECT_EQ(f.controller->session(), session) << "no second session while open";
    EXPECT_EQ(f.window().title, "Network");
    EXPECT_EQ(f.factory->specs.size(), 1u);
    // Two shows give one install and two fronts: the second changes the section and raises the
    // window that is already there.
    EXPECT_EQ(f.factory->journal, (Strings{"install", "front", "front"}));
    EXPECT_EQ(logs.messages("window"), Strings{"Window opened"});
}

TEST(WindowControllerTests, TheBatterySectionIsTitledForTheMachine) {
    for (bool hasBattery : {true, false}) {
        SCOPED_TRACE(hasBattery);
        ControllerFixture f(hasBattery);
        // Starting on the CPU page makes the battery title come from a section change in an open
        // window rather than from its opening.
        f.controller->show(DesktopSection::cpu);
        f.controller->show(DesktopSection::battery);
        EXPECT_EQ(f.window().title, hasBattery ? "Battery & Power" : "Power");
        f.controller->session()->setSelection(DesktopSection::memory);
        EXPECT_EQ(f.window().title, "Memory") << "a selection from a page retitles";
        f.close();
    }
}

TEST(WindowControllerTests, HiddenMinimisedOrUnexposedWindowsHoldNoLeases) {
    struct Case {
        bool shown;
        bool minimized;
        bool exposed;
        bool visible;
    };
    // Being visible takes three conditions together: the first row meets them, and each other row
    // breaks just one.
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shown << c.minimized << c.exposed);
        ControllerFixture f;
        f.controller->show(DesktopSection::network);
        f.journal->take();
        // The fake sends no notice when its fields change, so the three are set first and then
        // reported once.
        f.window().shown = c.shown;
        f.window().minimized = c.minimized;
        f.window().exposed = c.exposed;
        f.changeVisibility();
        EXPECT_EQ(f.controller->session()->isVisible(), c.visible);
        EXPECT_EQ(f.journal->take(), c.visible ? Strings{} : Strings{"release network 1"});

        // Made visible again, the window takes the lease only where it had let it go. In the first
        // row it never did, so the repeated notice must not take a second one.
        f.window().shown = true;
        f.window().minimized = false;
        f.window().exposed = true;
        f.changeVisibility();
        EXPECT_EQ(f.journal->take(), c.visible ? Strings{} : Strings{"take network 1"});
        f.close();
    }
}

// A quit stops the window's sampling at once, also for a window opened just
// before that the toolkit shows only now; the window closes in a later step.
TEST(WindowControllerTests, AfterSamplingStopsTheWindowHoldsNoLeasesWhateverItShows) {
    for (const bool seenBefore : {true, false}) {
        SCOPED_TRACE(seenBefore ? "seen before the quit" : "shown after the quit began");
        ControllerFixture f;
        f.controller->show(DesktopSection::network);
        // Unexposed first, this window has already given up its lease, so the stop finds nothing
        // to release. The take() below drops that earlier release from the journal.
        if (!seenBefore) {
            f.window().exposed = false;
            f.changeVisibility();
        }
        f.journal->take();
        f.controller->stopSampling();
        EXPECT_EQ(f.journal->take(), seenBefore ? Strings{"release network 1"} : Strings{});

        // In the first round the window is exposed already and this repeats the notice; in the
        // second it is the moment the window appears. Neither may take a lease again.
        f.window().exposed = true;
        f.changeVisibility();
        EXPECT_EQ(f.journal->take(), Strings{});
        EXPECT_FALSE(f.controller->session()->isVisible());
        f.close();
    }
}

TEST(WindowControllerTests, CloseTearsDownAndTheNextShowRestoresTheSelection) {
    ControllerFixture f;
    f.controller->show(DesktopSection::sensors);
    // Held past the close, so that the next session cannot get the same address and the inequality
    // below proves a new one.
    auto first = f.controller->session();
    f.journal->take();
    // Begins after the opening, so the first message is the closing. Unlike the journal's take(),
    // messages() leaves its lines in place, which is why the last check lists both.
    LogCapture logs;
    f.close();
    EXPECT_EQ(f.controller->session(), nullptr);
    EXPECT_NE(f.controller->window(), nullptr) << "the window object is kept";
    EXPECT_EQ(f.window().content, nullptr);
    EXPECT_EQ(f.dock->calls, (Strings{"regular", "activate", "accessory"}));
    EXPECT_TRUE(f.policy->openWindows().empty());
    EXPECT_EQ(f.journal->take(), (Strings{"release silicon thermal 2", "release silicon sensors 2"}));
    EXPECT_EQ(logs.messages("window"), Strings{"Window closed"});

    f.controller->show();
    ASSERT_NE(f.controller->session(), nullptr);
    EXPECT_NE(f.controller->session(), first);
    EXPECT_EQ(f.controller->session()->selection(), DesktopSection::sensors);
    EXPECT_EQ(f.factory->specs.size(), 1u);
    EXPECT_EQ(logs.messages("window"), (Strings{"Window closed", "Window opened"}));
}

TEST(WindowControllerTests, ClosingAWindowNeverShownDoesNothing) {
    ControllerFixture f;
    LogCapture logs;
    // Called on the controller directly, because no window was made and the factory has no events
    // handle for close() to use.
    f.controller->windowWillClose();
    EXPECT_TRUE(f.dock->calls.empty());
    EXPECT_TRUE(logs.messages("window").empty());
}

TEST(WindowControllerTests, TogglingThePaletteOpensTheWindowThenClosesThePalette) {
    ControllerFixture f;
    f.controller->togglePalette(false);
    ASSERT_NE(f.controller->session(), nullptr);
    ASSERT_NE(f.controller->session()->palette(), nullptr);
    f.controller->togglePalette(false);
    EXPECT_EQ(f.controller->session()->palette(), nullptr);
    EXPECT_EQ(f.factory->specs.size(), 1u);
    f.close();
}

}  // namespace
}  // namespace quillmere
