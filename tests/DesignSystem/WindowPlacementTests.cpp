#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DesignSystem/Theme.h"
#include "DesignSystem/WindowPlacement.h"

namespace quillmere {

void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

namespace {

using WindowPlacement::fit;
using WindowPlacement::Request;

// The windows as the two programs open them.
const ScreenSize welcome{static_cast<int>(Theme::Welcome::width),
                         static_cast<int>(Theme::Welcome::height)};
const ScreenSize welcomeMinimum{static_cast<int>(Theme::Welcome::width),
                                static_cast<int>(Theme::Welcome::minHeight)};
const ScreenSize desktop{1100, 720};
const ScreenSize desktopMinimum{720, 480};
const ScreenSize selfMonitor{340, 400};

TEST(WindowPlacementTests, PlacesEachWindowWholeInsideTheWorkArea) {
    const FrameMargins typical = WindowPlacement::typicalFrame;
    struct Case {
        const char* name;
        Request request;
        ScreenRect content;
    };
    const Case cases[] = {
        // 704 high did not fit under a 32-pixel panel: its buttons were cut
        // at the screen's edge. As high as the room, the frame from the
        // panel's edge to the screen's.
        {"welcome, 1280x720 under a top panel",
         {{0, 32, 1280, 688}, welcome, welcomeMinimum, typical, {}},
         {380, 72, 520, 644}},
        {"welcome, 1024x600 under a top panel",
         {{0, 32, 1024, 568}, welcome, welcomeMinimum, typical, {}},
         {252, 72, 520, 524}},
        // 1100 wide does not fit a 1024 screen, 720 high opened under the
        // panel.
        {"desktop window, 1024x600 under a top panel",
         {{0, 32, 1024, 568}, desktop, desktopMinimum, typical, {}},
         {4, 72, 1016, 524}},
        {"desktop window, 1920x1080 with room: its own size, centred",
         {{0, 27, 1920, 1053}, desktop, desktopMinimum, typical, {}},
         {410, 211, 1100, 720}},
        {"desktop window beside a dock on the left",
         {{64, 0, 1216, 800}, desktop, desktopMinimum, typical, {}},
         {122, 58, 1100, 720}},
        {"between a top and a bottom panel (MATE)",
         {{0, 24, 1024, 552}, welcome, welcomeMinimum, typical, {}},
         {252, 64, 520, 508}},
        // Shown before: the frame the window manager reported counts.
        {"welcome with its window manager's frame",
         {{0, 32, 1280, 688}, welcome, welcomeMinimum, {1, 30, 1, 1}, {}},
         {380, 62, 520, 657}},
        // A saved frame keeps its place and size where they fit...
        {"saved frame inside the work area",
         {{0, 27, 1920, 1053}, desktop, desktopMinimum, typical, ScreenRect{200, 100, 900, 600}},
         {200, 100, 900, 600}},
        // ...moves the least that brings it back inside...
        {"saved frame past the bottom-right corner",
         {{0, 0, 1920, 1080}, desktop, desktopMinimum, typical, ScreenRect{1500, 900, 1100, 720}},
         {816, 356, 1100, 720}},
        {"saved frame under the top panel",
         {{0, 32, 1920, 1048}, desktop, desktopMinimum, typical, ScreenRect{300, 15, 1100, 720}},
         {300, 72, 1100, 720}},
        // ...and shrinks when saved on a larger screen.
        {"saved on a larger screen",
         {{0, 32, 1280, 688}, desktop, desktopMinimum, typical, ScreenRect{0, 0, 1800, 1000}},
         {4, 72, 1272, 644}},
        {"saved smaller than the minimum",
         {{0, 0, 1920, 1080}, desktop, desktopMinimum, typical, ScreenRect{100, 100, 300, 200}},
         {100, 100, 720, 480}},
        // A shown window whose content grew keeps its corner while its frame
        // fits, else moves the least (the self-monitor as its rows arrive,
        // 1024x600 under a top panel)...
        {"grown, its frame still inside",
         {{0, 32, 1024, 568}, selfMonitor, {}, typical, ScreenRect{342, 100, 340, 400}, 12},
         {342, 100, 340, 400}},
        {"grown past the bottom",
         {{0, 32, 1024, 568}, selfMonitor, {}, typical, ScreenRect{342, 230, 340, 400}, 12},
         {342, 196, 340, 400}},
        // ...and where the room is lower than the content, it is as high as
        // the room and a scroll bar wider, so nothing is cut...
        {"grown taller than the room",
         {{0, 32, 1024, 568}, selfMonitor, {}, typical, ScreenRect{342, 230, 340, 613}, 12},
         {342, 72, 352, 524}},
        {"grown taller than the room at the right edge",
         {{0, 32, 1024, 568}, selfMonitor, {}, typical, ScreenRect{680, 100, 340, 613}, 12},
         {668, 72, 352, 524}},
        {"centred, taller than the room",
         {{0, 32, 1024, 568}, {340, 700}, {}, typical, {}, 12},
         {336, 72, 352, 524}},
        // ...but no wider where it fits.
        {"centred with room",
         {{0, 32, 1024, 568}, {340, 300}, {}, typical, {}, 12},
         {342, 184, 340, 300}},
        // No room even for the frame: the title bar stays reachable.
        {"a work area smaller than the frame",
         {{0, 0, 100, 30}, welcome, welcomeMinimum, typical, {}},
         {4, 40, 92, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit(c.request), c.content);
    }
}

// Every window, on every screen from 1024x600 up with the panels desktops
// put on it, opens with its whole frame inside the work area, its minimum
// size kept wherever the room allows it.
TEST(WindowPlacementTests, EveryWindowFitsEveryScreenFrom1024x600Up) {
    struct Screen {
        int width;
        int height;
    };
    const Screen screens[] = {{1024, 600}, {1024, 768},  {1280, 720},
                              {1366, 768}, {1920, 1080}, {2560, 1440}};
    struct Panels {
        const char* name;
        int top;
        int bottom;
        int left;
    };
    const Panels layouts[] = {{"none", 0, 0, 0},
                              {"top", 32, 0, 0},
                              {"bottom", 0, 48, 0},
                              {"top and bottom", 24, 24, 0},
                              {"dock", 0, 0, 64}};
    struct Window {
        const char* name;
        ScreenSize preferred;
        ScreenSize minimum;
    };
    const Window windows[] = {{"welcome", welcome, welcomeMinimum},
                              {"desktop", desktop, desktopMinimum},
                              {"gallery", {560, 1400}, {560, 240}}};
    for (const Screen& screen : screens) {
        for (const Panels& panels : layouts) {
            const ScreenRect area{panels.left, panels.top, screen.width - panels.left,
                                  screen.height - panels.top - panels.bottom};
            for (const Window& window : windows) {
                SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                             ", panels " + panels.name + ", " + window.name);
                const FrameMargins frame = WindowPlacement::typicalFrame;
                const ScreenRect content =
                    fit({area, window.preferred, window.minimum, frame, std::nullopt});
                EXPECT_GE(content.x - frame.left, area.x);
                EXPECT_GE(content.y - frame.top, area.y);
                EXPECT_LE(content.right() + frame.right, area.right());
                EXPECT_LE(content.bottom() + frame.bottom, area.bottom());
                EXPECT_GE(content.width, window.minimum.width);
                EXPECT_GE(content.height, window.minimum.height);
            }
        }
    }
}

TEST(WindowPlacementTests, TheRoomIsTheWorkAreaLessTheFrame) {
    EXPECT_EQ(WindowPlacement::room({0, 32, 1280, 688}, {4, 40, 4, 4}), (ScreenSize{1272, 644}));
    EXPECT_EQ(WindowPlacement::room({0, 0, 6, 20}, {4, 40, 4, 4}), (ScreenSize{0, 0}));
}

}  // namespace
}  // namespace quillmere
