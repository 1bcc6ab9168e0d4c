// A popup's hold on the pointer and the keyboard, against a stand-in for the
// X server: what it grabs and for which window, what it does with the presses
// the server stops the pointer at, when it lets go, and what comes of a
// server that refuses the grab or a window that hides or goes meanwhile.

#include <gtest/gtest.h>

#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/MenuBar/Qt/PopupGrab.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// The X server as the grab sees it: the requests it was sent, in order, and
// whether it grants the grabs.
class FakeDisplay final : public PopupGrab::Display {
public:
    std::uint8_t inputExtension() override { return inputOpcode; }
    bool grabPointer(std::uint32_t) override {
        calls.push_back("grab pointer");
        return grantsPointer;
    }
    bool grabKeyboard(std::uint32_t window) override {
        calls.push_back("grab keyboard");
        keyboardWindow = window;
        return grantsKeyboard;
    }
    void ungrabPointer() override { calls.push_back("ungrab pointer"); }
    void ungrabKeyboard() override { calls.push_back("ungrab keyboard"); }
    void continuePointer() override { calls.push_back("continue pointer"); }
    void replayPointer() override { calls.push_back("replay pointer"); }
    bool isViewable(std::uint32_t) override { return viewable; }

    // The requests since the last look.
    Calls taken() { return std::exchange(calls, {}); }

    std::uint8_t inputOpcode = 131;
    bool grantsPointer = true;
    bool grantsKeyboard = true;
    bool viewable = true;  // the popup's window, as the server has it
    std::uint32_t keyboardWindow = 0;
    Calls calls;
};

const Calls grabbed = {"grab pointer", "grab keyboard", "continue pointer"};
const Calls letGo = {"ungrab pointer", "ungrab keyboard"};

constexpr xcb_window_t rootWindow = 0x1e1;

// A popup window 200×100 at 300,40, shown, and its grab.
struct GrabFixture {
    GrabFixture() {
        window->setGeometry(300, 40, 200, 100);
        window->show();
        grab = std::make_unique<PopupGrab>(
            *window, [this](QPoint where) { pressesOutside.push_back(where); }, display, clock);
    }

    std::uint32_t windowId() const { return static_cast<std::uint32_t>(window->winId()); }

    bool filter(const void* event) {
        return grab->nativeEventFilter("xcb_generic_event_t", const_cast<void*>(event), nullptr);
    }
    // A press or release reported to the root window, as the grab sees one
    // aimed at another program's window.
    bool atRoot(bool press, std::uint8_t button, QPoint at) {
        xcb_button_press_event_t event{};
        event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        event.detail = button;
        event.event = rootWindow;
        event.root = rootWindow;
        event.event_x = event.root_x = static_cast<std::int16_t>(at.x());
        event.event_y = event.root_y = static_cast<std::int16_t>(at.y());
        return filter(&event);
    }
    // A press or release on one of the app's own windows, as Qt asks the X
    // Input extension for them; `at` in that window.
    bool onAppWindow(bool press, std::uint32_t button, std::uint32_t window, QPoint at) {
        xcb_input_button_press_event_t event{};
        event.response_type = XCB_GE_GENERIC;
        event.extension = display->inputOpcode;
        event.event_type = press ? XCB_INPUT_BUTTON_PRESS : XCB_INPUT_BUTTON_RELEASE;
        event.detail = button;
        event.event = window;
        event.root = rootWindow;
        // Fixed point, 16 bits of fraction; multiplied, as a shift of a
        // negative value is undefined before C++20.
        const auto fixed = [](int whole) { return static_cast<xcb_input_fp1616_t>(whole * 65536); };
        event.event_x = fixed(at.x());
        event.event_y = fixed(at.y());
        event.root_x = fixed(at.x() + 300);
        event.root_y = fixed(at.y() + 40);
        return filter(&event);
    }
    bool onPopup(bool press, std::uint32_t button, QPoint at) {
        return onAppWindow(press, button, windowId(), at);
    }
    // The server's word that `window` was unmapped.
    bool unmapped(std::uint32_t window) {
        xcb_unmap_notify_event_t event{};
        event.response_type = XCB_UNMAP_NOTIFY;
        event.event = window;
        event.window = window;
        return filter(&event);
    }
    // Another program unmaps the popup's window: Qt still counts it shown.
    void unmappedByAnother() {
        display->viewable = false;
        EXPECT_FALSE(unmapped(windowId()));
    }

    std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>();
    std::shared_ptr<ManualExecutor> clock = std::make_shared<ManualExecutor>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<QPoint> pressesOutside;
    std::unique_ptr<PopupGrab> grab;
};

TEST(PopupGrabTest, HoldsThePointerAndThePopupsKeyboardUntilLetGo) {
    GrabFixture f;
    f.grab->take();
    EXPECT_EQ(f.display->taken(), grabbed);
    EXPECT_EQ(f.display->keyboardWindow, f.windowId());
    EXPECT_TRUE(f.grab->holds());

    f.grab->take();  // already held
    EXPECT_TRUE(f.display->taken().empty());

    f.grab->release();
    EXPECT_EQ(f.display->taken(), letGo);
    EXPECT_FALSE(f.grab->holds());
    f.grab->release();
    EXPECT_TRUE(f.display->taken().empty());
}

// A press anywhere but in the popup is delivered anew, without the grab, to
// what it was aimed at; the keyboard is let go before it, so that a program
// answering the press with a grab of its own (a panel's menu) finds the
// keyboard free however soon it answers; and the owner hears where the press
// was after the event, not in the middle of its dispatch.
TEST(PopupGrabTest, APressOutsideGoesOnWithTheKeyboardAndTellsTheOwnerWhere) {
    struct Row {
        const char* name;
        std::function<bool(GrabFixture&)> press;
        QPoint where;
    };
    const Row rows[] = {
        {"in another program's window",
         [](GrabFixture& f) { return f.atRoot(true, 1, QPoint(900, 500)); }, QPoint(900, 500)},
        {"in another of the app's windows",
         [](GrabFixture& f) { return f.onAppWindow(true, 1, f.windowId() + 1, QPoint(10, 20)); },
         QPoint(310, 60)},
        {"on the popup's window beyond its right edge",
         [](GrabFixture& f) { return f.onPopup(true, 1, QPoint(200, 20)); }, QPoint(500, 60)},
        {"on the popup's window above it",
         [](GrabFixture& f) { return f.onPopup(true, 3, QPoint(20, -1)); }, QPoint(320, 39)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GrabFixture f;
        f.grab->take();
        f.display->taken();

        EXPECT_TRUE(row.press(f)) << "the press was not kept from the app";
        EXPECT_EQ(f.display->taken(), (Calls{"ungrab keyboard", "replay pointer"}));
        EXPECT_FALSE(f.grab->holds());
        EXPECT_TRUE(f.pressesOutside.empty());
        f.clock->runUntilIdle();
        EXPECT_EQ(f.pressesOutside, std::vector<QPoint>{row.where});

        // Nothing held is let go again, and later presses are not its.
        f.grab->release();
        EXPECT_FALSE(f.atRoot(true, 1, QPoint(5, 5)));
        EXPECT_TRUE(f.display->taken().empty());
    }
}

// A press in the popup reaches it as if nobody held the pointer, so that it
// has the motion and the release wherever the pointer goes; the keyboard
// stays held, and the pointer is held again once that button is let go.
TEST(PopupGrabTest, APressInsideReachesThePopupAndThePointerIsHeldAgainAtItsRelease) {
    GrabFixture f;
    f.grab->take();
    f.display->taken();

    EXPECT_TRUE(f.onPopup(true, 1, QPoint(50, 50)));
    EXPECT_EQ(f.display->taken(), Calls{"replay pointer"});
    EXPECT_TRUE(f.grab->holds()) << "the keyboard was let go with the pointer";

    // The replayed press, now without the grab, goes to the popup.
    EXPECT_FALSE(f.onPopup(true, 1, QPoint(50, 50)));
    // Another button's release is not the one awaited.
    EXPECT_FALSE(f.onPopup(false, 3, QPoint(50, 50)));
    EXPECT_TRUE(f.display->taken().empty());
    // Let go beyond the popup: the popup has the release all the same.
    EXPECT_FALSE(f.onPopup(false, 1, QPoint(600, 460)));
    EXPECT_EQ(f.display->taken(), grabbed);
    f.clock->runUntilIdle();
    EXPECT_TRUE(f.pressesOutside.empty());
}

// The release of a press made before the grab (the click on the tray item
// that opened the popup) lets the pointer go on, and reaches whoever it is
// for.
TEST(PopupGrabTest, AReleaseFromBeforeTheGrabLetsThePointerGoOn) {
    GrabFixture f;
    f.grab->take();
    f.display->taken();
    EXPECT_FALSE(f.atRoot(false, 1, QPoint(900, 10)));
    EXPECT_EQ(f.display->taken(), Calls{"continue pointer"});
    EXPECT_TRUE(f.grab->holds());
}

TEST(PopupGrabTest, EventsPassUntouchedWhileNothingIsHeld) {
    GrabFixture f;
    EXPECT_FALSE(f.atRoot(true, 1, QPoint(900, 500)));
    EXPECT_FALSE(f.onPopup(true, 1, QPoint(50, 50)));
    // Nor are other events or other kinds of message looked at.
    f.grab->take();
    f.display->taken();
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    EXPECT_FALSE(f.filter(&key));
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_PRESS;
    EXPECT_FALSE(f.grab->nativeEventFilter("windows_generic_MSG", &press, nullptr));
    EXPECT_TRUE(f.display->taken().empty());
    EXPECT_TRUE(f.grab->holds());
}

// Another program may hold the pointer or the keyboard a moment as the popup
// shows: the grab is tried again every 20 ms, and never holds the pointer
// without the keyboard.
TEST(PopupGrabTest, ARefusedGrabIsTriedAgainUntilTheServerGrantsIt) {
    struct Row {
        const char* name;
        bool pointer;
        bool keyboard;
        Calls refused;
    };
    const Row rows[] = {
        {"the pointer", false, true, {"grab pointer"}},
        {"the keyboard", true, false, {"grab pointer", "grab keyboard", "ungrab pointer"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GrabFixture f;
        f.display->grantsPointer = row.pointer;
        f.display->grantsKeyboard = row.keyboard;
        f.grab->take();
        EXPECT_EQ(f.display->taken(), row.refused);
        EXPECT_FALSE(f.grab->holds());
        f.clock->advance(19ms);
        EXPECT_TRUE(f.display->taken().empty());
        f.clock->advance(1ms);
        EXPECT_EQ(f.display->taken(), row.refused);

        f.display->grantsPointer = f.display->grantsKeyboard = true;
        f.clock->advance(20ms);
        EXPECT_EQ(f.display->taken(), grabbed);
        EXPECT_TRUE(f.grab->holds());
        f.clock->advance(1s);
        EXPECT_TRUE(f.display->taken().empty());
    }
}

TEST(PopupGrabTest, AGrabNeverGrantedIsGivenUpAfterAboutASecond) {
    GrabFixture f;
    f.display->grantsPointer = false;
    f.grab->take();
    f.clock->advance(2s);
    const Calls tried = f.display->taken();
    EXPECT_EQ(tried.size(), 50U);
    f.clock->advance(10s);
    EXPECT_TRUE(f.display->taken().empty());
    EXPECT_FALSE(f.grab->holds());
    f.grab->release();
    EXPECT_TRUE(f.display->taken().empty()) << "let go of what it never held";

    // The next showing tries anew.
    f.display->grantsPointer = true;
    f.grab->take();
    EXPECT_EQ(f.display->taken(), grabbed);
}

// The pointer is held on the root window, which never hides: the server
// would keep it for a popup that is gone. Whoever hides the window, or
// deletes it, the grab lets go.
TEST(PopupGrabTest, TheGrabGoesWithTheWindow) {
    struct Row {
        const char* name;
        std::function<void(GrabFixture&)> go;
    };
    const Row rows[] = {
        {"hidden", [](GrabFixture& f) { f.window->hide(); }},
        {"deleted", [](GrabFixture& f) { f.window.reset(); }},
        {"unmapped by another program", [](GrabFixture& f) { f.unmappedByAnother(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("while held");
            GrabFixture f;
            f.grab->take();
            f.display->taken();
            row.go(f);
            EXPECT_EQ(f.display->taken(), letGo);
            EXPECT_FALSE(f.grab->holds());
            EXPECT_FALSE(f.atRoot(true, 1, QPoint(900, 500)));
            f.clock->runUntilIdle();
            EXPECT_TRUE(f.pressesOutside.empty());
        }
        {
            // The press's click closed the popup: its release takes nothing.
            SCOPED_TRACE("during a press inside");
            GrabFixture f;
            f.grab->take();
            f.onPopup(true, 1, QPoint(50, 50));
            f.display->taken();
            row.go(f);
            EXPECT_EQ(f.display->taken(), letGo);
            EXPECT_FALSE(f.atRoot(false, 1, QPoint(350, 90)));
            EXPECT_TRUE(f.display->taken().empty());
            EXPECT_FALSE(f.grab->holds());
        }
        {
            SCOPED_TRACE("while the grab is tried again");
            GrabFixture f;
            f.display->grantsPointer = false;
            f.grab->take();
            f.display->taken();
            row.go(f);
            f.clock->advance(2s);
            EXPECT_TRUE(f.display->taken().empty());
        }
    }
}

// Only the popup's own unmapping counts, and only while the server has it
// unmapped: one of the app's own hidings that Qt hears of once the popup
// shows again is past.
TEST(PopupGrabTest, AnUnmappingThatIsPastOrOfAnotherWindowLeavesTheGrab) {
    struct Row {
        const char* name;
        bool viewable;
        bool ofThePopup;
    };
    const Row rows[] = {
        {"the popup's, shown again since", true, true},
        {"another window's", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GrabFixture f;
        f.grab->take();
        f.display->taken();
        f.display->viewable = row.viewable;
        EXPECT_FALSE(f.unmapped(row.ofThePopup ? f.windowId() : f.windowId() + 1));
        EXPECT_TRUE(f.display->taken().empty());
        EXPECT_TRUE(f.grab->holds());
    }
}

TEST(PopupGrabTest, AGrabDestroyedLetsGoAndTellsTheOwnerNothingMore) {
    GrabFixture f;
    f.grab->take();
    f.atRoot(true, 1, QPoint(900, 500));  // told on the clock, later
    f.grab->take();
    f.display->taken();
    f.grab.reset();
    EXPECT_EQ(f.display->taken(), letGo);
    f.clock->runUntilIdle();
    EXPECT_TRUE(f.pressesOutside.empty());
}

TEST(PopupGrabTest, WithoutADisplayNothingIsHeld) {
    QWidget window;
    window.show();
    PopupGrab grab(
        window, [](QPoint) {}, nullptr, std::make_shared<ManualExecutor>());
    grab.take();
    EXPECT_FALSE(grab.holds());
}

}  // namespace
}  // namespace quillmere
