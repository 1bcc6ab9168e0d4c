// Where an open popover stands as the desktop around it changes: on an X
// server with no window manager, the journey takes the part of one taking a
// bottom panel over, step by step, while the popover of a click on that
// panel is open.

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "tests/Acceptance/FakePanels.h"
#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

class PopoverPlacementJourney : public PointerDesktop {
protected:
    // The app's one large window shown now, as X sees it (its popover).
    std::optional<QRect> shownPopover(const AppProcess& app) {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(app.pid())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QRect frame = windowGeometry(id);
            if (frame.width() > 100 && frame.height() > 100) {
                return frame;
            }
        }
        return std::nullopt;
    }
    // Waits until the popover's bottom edge stands at `y` (the pixel row
    // below it); its place then, or the last one seen.
    std::optional<QRect> popoverEndingAt(const AppProcess& app, int y) {
        std::optional<QRect> popover;
        waitUntil(
            [&] {
                popover = shownPopover(app);
                return popover && popover->y() + popover->height() == y;
            },
            5000);
        return popover;
    }
};

// The panel reserves no space and no window manager says a thing yet: the
// popover stays off the strip the click came from. Then, while it is open,
// the window manager lists the panel in its frame, moves it, and publishes a
// smaller usable area: each time the popover is placed again.
TEST_F(PopoverPlacementJourney, AnOpenPopoverIsPlacedAgainAsThePanelAndTheUsableAreaChange) {
    FakePanels x(display.display());
    ASSERT_TRUE(x.connected());
    writeOwnSettings("");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const QString cpu = trayItem(QStringLiteral("CPU"));
    ASSERT_FALSE(cpu.isEmpty());

    // A click 12 pixels above the bottom edge, with the pointer there.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("788")});
    host.callItem(cpu, QStringLiteral("Activate"), {640, 788});
    std::optional<QRect> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = shownPopover(*app)).has_value(); }, 5000))
        << app->log().toStdString();
    screenshot(QStringLiteral("nothing-known"));
    EXPECT_LE(popover->y() + popover->height(), 800 - 24)
        << "the popover covers the strip the click came from";

    const FakePanels::Panel panel = x.addPanel(QRect(0, 760, 1280, 40), 2);
    x.listClients({panel.window});
    popover = popoverEndingAt(*app, 760 - 4);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->y() + popover->height(), 760 - 4) << "placed again above the listed panel";

    x.movePanel(panel, QPoint(0, 740));
    popover = popoverEndingAt(*app, 740 - 4);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->y() + popover->height(), 740 - 4) << "placed again above the moved panel";

    // Something else takes the screen's bottom: the popover stays inside
    // what is left.
    x.setWorkArea(QRect(0, 0, 1280, 700));
    popover = popoverEndingAt(*app, 700);
    screenshot(QStringLiteral("usable-area-shrunk"));
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->y() + popover->height(), 700) << "placed again inside the usable area";
    EXPECT_LE(popover->left(), 640);
    EXPECT_GE(popover->right(), 640);

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !shownPopover(*app); }, 5000)) << "Escape closes it";
    quit(*app);
}

}  // namespace
}  // namespace quillmere::acceptance
