// The app in GNOME Shell's top bar (headless on Wayland, with the
// AppIndicator extension; the app on the shell's Xwayland): the items'
// order, the quick menu as the extension keeps it, and the popover closing
// on Escape. On GNOME a double click opens an item's popover; a click opens
// the extension's menu. The top bar is black in either style: the journeys
// run in the default style, the popover's in the dark one too.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

class GnomeJourney : public GnomeDesktop {};

class GnomeDarkJourney : public GnomeDesktop {
protected:
    GnomeDarkJourney() { portal.dark = true; }
};

// The shell shows its top bar and menus to assistive tools.
class GnomeHostMenuJourney : public GnomeDesktop {
protected:
    GnomeHostMenuJourney() { readsHostControls = true; }
};

// Memory leaves the top bar and comes back, and the app quits: the
// extension reads what an item announces a little later, and logs an error
// for an item that left the bus before it could.
TEST_F(GnomeJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
    testing::settle(1000);
    QFile log(hostOutput("shell"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    QStringList errors;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // The shell logs errors of its own at start (services this session
        // lacks); the extension's reads of an item that left say this.
        if (line.contains("Promise cancelled")) {
            errors.append(QString::fromUtf8(line));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << "the shell's log:\n" << errors.join('\n').toStdString();
}

TEST_F(GnomeJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

TEST_F(GnomeDarkJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(GnomeHostMenuJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

}  // namespace
}  // namespace quillmere::acceptance
