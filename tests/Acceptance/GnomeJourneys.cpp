// The app in GNOME Shell's top bar (headless on Wayland, with the
// AppIndicator extension; the app on the shell's Xwayland): the items'
// order, the quick menu as the extension keeps it, and the popover closing
// on Escape. On GNOME a double click opens an item's popover; a click opens
// the extension's menu. The top bar is black in either style: the journeys
// run in the default style, the popover's in the dark one too.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iostream>
#include <vector>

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

// Memory leaves the top bar and comes back, and the app quits right after a
// reading: the extension reads what an item announces a little later, and
// logs errors for an item that left the bus before it could.
TEST_F(GnomeJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
    testing::settle(1000);
    QFile log(hostOutput("shell"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    QStringList errors;
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (qsizetype at = 0; at < lines.size(); ++at) {
        // The shell logs errors of its own at start (services this session
        // lacks); the extension's reads of an item that left say this.
        const QByteArray& line = lines[at];
        if (!line.contains("Promise cancelled") && !line.contains("No such object path") &&
            !line.contains("_proxyCancellables")) {
            continue;
        }
        errors.append(QString::fromUtf8(line));
        // With where in the extension it came from: the frames that follow.
        for (qsizetype frame = at + 1; frame < lines.size() && lines[frame].contains('@');
             ++frame) {
            errors.append(QStringLiteral("  ") + QString::fromUtf8(lines[frame]));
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

// What a screen reader hears of an item in the top bar: the shell's button
// for it is named with the reading ("CPU 52 percent"), not the module alone.
TEST_F(GnomeHostMenuJourney, AScreenReaderHearsTheItemsReading) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const QRegularExpression reading(QStringLiteral("^CPU \\d+ percent$"));
    std::vector<AccessibleTree::Node> inTray;
    const bool heard = testing::waitUntil(
        [&] {
            inTray.clear();
            for (const AccessibleTree::Node& node : hostControls->nodes()) {
                if (trayStrip().intersects(node.extents) && !node.name.isEmpty()) {
                    inTray.push_back(node);
                }
            }
            return std::any_of(inTray.begin(), inTray.end(), [&](const AccessibleTree::Node& node) {
                return reading.match(node.name).hasMatch();
            });
        },
        20000);
    // What the shell's tree gives for the items, for the record.
    for (const AccessibleTree::Node& node : inTray) {
        std::cout << node.role.toStdString() << " \"" << node.name.toStdString() << "\""
                  << (node.description.isEmpty() ? "" : " (" + node.description.toStdString() + ")")
                  << "\n";
    }
    EXPECT_TRUE(heard) << "no item in the top bar is named with its reading";
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

}  // namespace
}  // namespace quillmere::acceptance
