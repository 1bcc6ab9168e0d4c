// The panels the app finds on an X server with no window manager, the test
// taking a window manager's part where a case needs it: panels on the root
// and in frames one and two levels down, listed by the window manager or not
// yet, with and without a usable area that leaves them out, along the top,
// the bottom and the left; and the popover placed beside each.

#include <gtest/gtest.h>

#include <QRect>

#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/PopoverPlacement.h"
#include "App/MenuBar/Qt/DesktopPanels.h"
#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/Acceptance/FakePanels.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::acceptance {
namespace {

ScreenRect screenRectOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class DesktopPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.display().empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        ASSERT_TRUE(x.connected()) << "no connection to " << display.display();
    }

    const QRect screen{0, 0, 1280, 800};
    Xvfb display{screen.size()};
    FakePanels x{display.display()};
};

TEST_F(DesktopPanelsTest, EachPanelIsFoundWhereItStandsAndThePopoverOpensBesideIt) {
    const QRect top(0, 0, 1280, 32);
    const QRect bottom(0, 768, 1280, 32);
    const QRect left(0, 0, 40, 800);
    struct Case {
        const char* name;
        QRect panel;
        int frames;         // 0: on the root
        bool listed;        // by a window manager, in its client list
        bool workArea;      // the usable area leaves the panel out
        bool zeroStrut;     // the panel reserves no space
        bool foundInLists;  // found without the click
    };
    const Case cases[] = {
        {"top, on the root", top, 0, false, true, false, true},
        {"top, on the root, reserving no space", top, 0, false, false, true, true},
        {"top, in a frame, listed", top, 1, true, true, false, true},
        {"top, in a frame in a frame, listed, reserving no space", top, 2, true, false, true, true},
        {"bottom, on the root, no usable area known", bottom, 0, false, false, false, true},
        {"bottom, in a frame, listed, reserving no space", bottom, 1, true, false, true, true},
        {"bottom, in a frame in a frame, listed", bottom, 2, true, true, false, true},
        // A window manager taking the panel over: in its frame before it is
        // listed, and before the usable area leaves it out.
        {"bottom, in a frame, not listed yet", bottom, 1, false, false, false, false},
        {"bottom, in a frame in a frame, not listed yet", bottom, 2, false, false, false, false},
        {"left, on the root", left, 0, false, true, false, true},
        {"left, in a frame, listed, reserving no space", left, 1, true, false, true, true},
        {"left, in a frame in a frame, not listed yet", left, 2, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xvfb own(screen.size());
        FakePanels desktop(own.display());
        ASSERT_TRUE(desktop.connected());
        const FakePanels::Panel panel = desktop.addPanel(c.panel, c.frames, c.zeroStrut);
        // A window beside the panel, which is none.
        desktop.addWindow(QRect(300, 300, 200, 100));
        if (c.listed) {
            desktop.listClients({panel.window});
        }
        desktop.sync();

        const std::vector<x11_panels::Dock> listed =
            x11_panels::docks(desktop.connection(), desktop.root());
        if (c.foundInLists) {
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed.front().rect, c.panel);
        } else {
            EXPECT_TRUE(listed.empty());
        }
        const QPoint click = c.panel.center();
        const std::optional<x11_panels::Dock> clicked =
            x11_panels::dockAt(desktop.connection(), desktop.root(), click);
        ASSERT_TRUE(clicked) << "no panel under the click";
        EXPECT_EQ(clicked->window, panel.window);
        EXPECT_EQ(clicked->rect, c.panel);
        EXPECT_FALSE(x11_panels::dockAt(desktop.connection(), desktop.root(), QPoint(400, 350)))
            << "a window of no type is no panel";

        // The popover beside the panel the click came from, off it.
        QRect usable = screen;
        if (c.workArea) {
            if (c.panel.width() < c.panel.height()) {
                usable.setLeft(c.panel.right() + 1);
            } else if (c.panel.top() == 0) {
                usable.setTop(c.panel.bottom() + 1);
            } else {
                usable.setBottom(c.panel.top() - 1);
            }
        }
        const PopoverScreen where{
            screenRectOf(screen), screenRectOf(usable), {screenRectOf(clicked->rect)}};
        const LayoutPoint at = PopoverPlacement::topLeft(
            {static_cast<double>(click.x()), static_cast<double>(click.y())}, 340, 400, where);
        const QRect popover(static_cast<int>(at.x), static_cast<int>(at.y), 340, 400);
        EXPECT_FALSE(popover.intersects(c.panel));
        const QRect near = c.panel.adjusted(-8, -8, 8, 8);
        EXPECT_TRUE(popover.intersects(near)) << "the popover stands away from the panel";
    }
}

// The place of a panel is read from the server as it is when asked: once
// unmapped it is gone, and moved with its frame it stands at its new place.
TEST_F(DesktopPanelsTest, APanelIsReadWhereItStandsNow) {
    const FakePanels::Panel panel = x.addPanel(QRect(0, 768, 1280, 32), 2);
    x.listClients({panel.window});
    x.sync();
    EXPECT_EQ(x11_panels::placeOf(x.connection(), x.root(), panel.window),
              std::optional<QRect>(QRect(0, 768, 1280, 32)));
    x.movePanel(panel, QPoint(0, 760));
    x.sync();
    EXPECT_EQ(x11_panels::placeOf(x.connection(), x.root(), panel.window),
              std::optional<QRect>(QRect(0, 760, 1280, 32)));
    const std::vector<x11_panels::Dock> docks = x11_panels::docks(x.connection(), x.root());
    ASSERT_EQ(docks.size(), 1u);
    EXPECT_EQ(docks.front().rect, QRect(0, 760, 1280, 32));
}

TEST_F(DesktopPanelsTest, AServerWhereNoWindowHasATypeHasNoPanels) {
    x.addWindow(QRect(0, 0, 1280, 32));
    x.sync();
    EXPECT_TRUE(x11_panels::docks(x.connection(), x.root()).empty());
    EXPECT_FALSE(x11_panels::dockAt(x.connection(), x.root(), QPoint(640, 16)));
}

}  // namespace
}  // namespace quillmere::acceptance
