// A key window's watch on the pointer's presses, against a stand-in for the
// X server: which presses it tells its owner of (those outside the window,
// by the pointer's place), which it lets pass (inside, the wheel, other
// events), and that it stops with the window.

#include <gtest/gtest.h>

#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/MenuBar/Qt/PressWatch.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using Calls = std::vector<std::string>;

// The X server as the watch sees it: what it was asked, and where the
// pointer is.
class FakePressDisplay final : public PressWatch::Display {
public:
    std::uint8_t inputExtension() override { return inputOpcode; }
    void watchRawPresses(bool on) override { calls.emplace_back(on ? "watch" : "unwatch"); }
    std::optional<QPoint> pointer() override { return pointerAt; }

    Calls taken() { return std::exchange(calls, {}); }

    std::uint8_t inputOpcode = 131;
    std::optional<QPoint> pointerAt;
    Calls calls;
};

// A key window 200×100 at 300,40, frameless as a popover is, shown, and its
// watch.
struct WatchFixture {
    WatchFixture() {
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window->setGeometry(300, 40, 200, 100);
        window->show();
        watch = std::make_unique<PressWatch>(
            *window, [this](QPoint where) { pressesOutside.push_back(where); }, display, clock);
    }

    // A raw press of `button` (or another event of the extension), with the
    // pointer at `at`; whether the event was kept from the app.
    bool press(QPoint at, std::uint32_t button = 1,
               std::uint16_t type = XCB_INPUT_RAW_BUTTON_PRESS) {
        display->pointerAt = at;
        xcb_input_raw_button_press_event_t event{};
        event.response_type = XCB_GE_GENERIC;
        event.extension = display->inputOpcode;
        event.event_type = type;
        event.detail = button;
        return watch->nativeEventFilter("xcb_generic_event_t", &event, nullptr);
    }

    std::shared_ptr<FakePressDisplay> display = std::make_shared<FakePressDisplay>();
    std::shared_ptr<ManualExecutor> clock = std::make_shared<ManualExecutor>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<QPoint> pressesOutside;
    std::unique_ptr<PressWatch> watch;
};

// The presses GNOME Shell keeps the keyboard through (on its desktop, its top
// bar) close the window; none is kept from what it was aimed at, and the
// owner hears of it after the event, not in the middle of its dispatch.
TEST(PressWatchTest, TellsOfPressesOutsideTheWindowOnly) {
    struct Row {
        const char* name;
        QPoint at;
        std::uint32_t button;
        std::uint16_t type;
        bool told;
    };
    const Row rows[] = {
        {"on the desktop", QPoint(900, 500), 1, XCB_INPUT_RAW_BUTTON_PRESS, true},
        {"on the top bar's clock", QPoint(640, 15), 1, XCB_INPUT_RAW_BUTTON_PRESS, true},
        {"a right press just left of the window", QPoint(299, 60), 3, XCB_INPUT_RAW_BUTTON_PRESS,
         true},
        {"just below the window", QPoint(350, 140), 1, XCB_INPUT_RAW_BUTTON_PRESS, true},
        {"in the window", QPoint(350, 90), 1, XCB_INPUT_RAW_BUTTON_PRESS, false},
        {"at the window's top left corner", QPoint(300, 40), 1, XCB_INPUT_RAW_BUTTON_PRESS, false},
        {"the wheel turned on the desktop", QPoint(900, 500), 4, XCB_INPUT_RAW_BUTTON_PRESS, false},
        {"the wheel tilted on the desktop", QPoint(900, 500), 7, XCB_INPUT_RAW_BUTTON_PRESS, false},
        {"a release on the desktop", QPoint(900, 500), 1, XCB_INPUT_RAW_BUTTON_RELEASE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchFixture f;
        f.watch->start();
        EXPECT_EQ(f.display->taken(), Calls{"watch"});

        EXPECT_FALSE(f.press(row.at, row.button, row.type)) << "the press was kept from the app";
        EXPECT_TRUE(f.pressesOutside.empty());
        f.clock->runUntilIdle();
        EXPECT_EQ(f.pressesOutside, row.told ? std::vector<QPoint>{row.at} : std::vector<QPoint>{});
    }
}

TEST(PressWatchTest, StopsWithTheWindowAndHearsNothingAfter) {
    struct Row {
        const char* name;
        std::function<void(WatchFixture&)> go;
    };
    const Row rows[] = {
        {"stopped", [](WatchFixture& f) { f.watch->stop(); }},
        {"the window hidden", [](WatchFixture& f) { f.window->hide(); }},
        {"the window deleted", [](WatchFixture& f) { f.window.reset(); }},
        {"the watch destroyed", [](WatchFixture& f) { f.watch.reset(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchFixture f;
        f.watch->start();
        // A press heard before, told only on the clock: the window has gone
        // by then, and its owner hears nothing of it.
        EXPECT_FALSE(f.press(QPoint(900, 500)));
        f.display->taken();
        row.go(f);
        EXPECT_EQ(f.display->taken(), Calls{"unwatch"});
        if (f.watch) {
            EXPECT_FALSE(f.watch->watching());
            EXPECT_FALSE(f.press(QPoint(900, 500)));
            f.watch->stop();
            EXPECT_TRUE(f.display->taken().empty()) << "unwatched twice";
        }
        f.clock->runUntilIdle();
        EXPECT_TRUE(f.pressesOutside.empty());
    }
}

TEST(PressWatchTest, WatchesNothingWithoutTheInputExtensionADisplayOrAShownWindow) {
    {
        SCOPED_TRACE("no input extension");
        WatchFixture f;
        f.display->inputOpcode = 0;
        f.watch->start();
        EXPECT_FALSE(f.watch->watching());
        EXPECT_TRUE(f.display->taken().empty());
    }
    {
        SCOPED_TRACE("a hidden window");
        WatchFixture f;
        f.window->hide();
        f.watch->start();
        EXPECT_FALSE(f.watch->watching());
        EXPECT_TRUE(f.display->taken().empty());
    }
    {
        SCOPED_TRACE("no display");
        QWidget window;
        window.show();
        PressWatch watch(
            window, [](QPoint) {}, nullptr, std::make_shared<ManualExecutor>());
        watch.start();
        EXPECT_FALSE(watch.watching());
    }
}

}  // namespace
}  // namespace quillmere
