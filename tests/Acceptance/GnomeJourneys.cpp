// The app in GNOME Shell's top bar (headless on Wayland, with the
// AppIndicator extension; the app on the shell's Xwayland): the items'
// order, the quick menu as the extension keeps it, the popover closing on
// Escape, on a press on the desktop or the top bar and on a double click on
// its item, and a quit while the shell is busy that changes nothing on the
// way out. On GNOME a double click opens an item's popover; a click opens
// the extension's menu. The top bar is black in either style: the journeys
// run in the default style, the popover's in the dark one too.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <signal.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "Core/DisplayValue.h"
#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

class GnomeJourney : public GnomeDesktop {
protected:
    // The lines of the shell's log from byte `from` on that hold one of
    // `marks`, each with the extension's stack frames that follow it.
    QStringList shellErrors(qint64 from, const QList<QByteArray>& marks) {
        QFile log(hostOutput("shell"));
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from)) {
            ADD_FAILURE() << "cannot read " << log.fileName().toStdString();
            return {};
        }
        QStringList errors;
        const QList<QByteArray> lines = log.readAll().split('\n');
        for (qsizetype at = 0; at < lines.size(); ++at) {
            const QByteArray& line = lines[at];
            if (std::none_of(marks.begin(), marks.end(),
                             [&](const QByteArray& mark) { return line.contains(mark); })) {
                continue;
            }
            errors.append(QString::fromUtf8(line));
            for (qsizetype frame = at + 1; frame < lines.size() && lines[frame].contains('@');
                 ++frame) {
                errors.append(QStringLiteral("  ") + QString::fromUtf8(lines[frame]));
            }
        }
        return errors;
    }
};

// A popover opened with a real double click on the first item, closed by a
// real press on the empty desktop, and opened again and closed by one on
// the top bar's clock (whose calendar, if the press reached it, Escape
// closes again).
class GnomePressJourney : public GnomeDesktop {
protected:
    void pressesOutsideCloseThePopover();
};

// GNOME Shell's X11 session: the shell is the window manager of the app's
// X server.
class GnomeX11Journey : public GnomePressJourney {
protected:
    GnomeX11Journey() { onX11 = true; }
};

// The shell's Wayland session, the app on its Xwayland.
class GnomeWaylandJourney : public GnomePressJourney {};

// The shell's Wayland session with a screen reader: Orca on the desktop's
// accessibility bus.
class GnomeReaderJourney : public GnomeWaylandJourney {
protected:
    GnomeReaderJourney() { readsHostControls = true; }
};

// The same on the shell's X11 session.
class GnomeX11ReaderJourney : public GnomeReaderJourney {
protected:
    GnomeX11ReaderJourney() { onX11 = true; }
};

class GnomeDarkJourney : public GnomeDesktop {
protected:
    GnomeDarkJourney() { portal.dark = true; }
};

// The shell shows its top bar and menus to assistive tools.
class GnomeHostMenuJourney : public GnomeDesktop {
protected:
    GnomeHostMenuJourney() { readsHostControls = true; }
};

void GnomePressJourney::pressesOutsideCloseThePopover() {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const std::vector<QRect> drawn = waitForItemsDrawn(3);
    ASSERT_FALSE(drawn.empty()) << "no item drawn in the top bar";
    struct Press {
        const char* name;
        QPoint at;
        bool mayOpenAShellMenu;
    };
    const Press presses[] = {
        {"the empty desktop", QPoint(200, 600), false},
        {"the clock", QPoint(640, 15), true},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        const std::optional<QString> module = openPopover(*app, drawn.front().center());
        ASSERT_TRUE(module) << app->log().toStdString();
        const std::optional<QRect> popover = popoverBesideThePanel(*app);
        ASSERT_TRUE(popover) << "no popover window shown";
        ASSERT_FALSE(popover->contains(press.at)) << "the popover covers the place pressed";
        const QByteArray closed = (*module + QStringLiteral(" popover closed")).toUtf8();
        const int closedBefore = countOf(*app, closed);
        click(press.at);
        EXPECT_TRUE(testing::waitUntil([&] { return countOf(*app, closed) > closedBefore; }, 3000))
            << "a press on " << press.name << " left the popover open";
        EXPECT_TRUE(testing::waitUntil(
            [&] {
                const std::vector<QRect> windows = shownWindows(*app);
                return std::find(windows.begin(), windows.end(), *popover) == windows.end();
            },
            3000))
            << "the popover's window still shows after a press on " << press.name;
        screenshot(QStringLiteral("pressed-") + QString::fromLatin1(press.name).replace(' ', '-'));
        if (press.mayOpenAShellMenu) {
            key(QStringLiteral("Escape"));
        }
    }
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// Memory leaves the top bar and comes back, and the app quits right after a
// reading: the extension reads what an item announces a little later, and
// logs errors for an item that left the bus before it could.
TEST_F(GnomeJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
    testing::settle(1000);
    // The shell logs errors of its own at start (services this session
    // lacks); the extension's reads of an item that left say this.
    const QStringList errors =
        shellErrors(0, {"Promise cancelled", "No such object path", "_proxyCancellables"});
    EXPECT_TRUE(errors.isEmpty()) << "the shell's log:\n" << errors.join('\n').toStdString();
}

// A quit while the shell is busy, stopped for 600 ms from the moment the app
// is told to quit: on the way out the items change nothing (no reading turns
// into the placeholder) and announce nothing, so the extension, which reads
// what an item announces a little later, has nothing to read of an item
// that is leaving, and logs no error when the items have gone.
TEST_F(GnomeJourney, AQuitWhileTheShellIsBusyChangesNothingOnTheWayOut) {
    const QString placeholder = QString::fromUtf8(DisplayValue::placeholderText.data(),
                                                  DisplayValue::placeholderText.size());
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const QHash<QString, QString> items = registeredItems(3);
    ASSERT_GE(items.size(), 3) << app->log().toStdString();
    // Each item shows its reading; what they say is heard from now on.
    for (const QString& item : items) {
        EXPECT_TRUE(testing::waitUntil(
            [&] {
                const QString label =
                    reader->itemProperty(item, QStringLiteral("XAyatanaLabel")).toString();
                return !label.isEmpty() && !label.contains(placeholder);
            },
            15000))
            << items.key(item).toStdString() << " shows no reading";
        reader->listen(item);
    }
    const qint64 logBefore = QFileInfo(hostOutput("shell")).size();

    ASSERT_EQ(::kill(shellPid(), SIGSTOP), 0);
    app->terminate();
    testing::settle(600);  // how long the shell is busy: the journey's own scenario
    ASSERT_EQ(::kill(shellPid(), SIGCONT), 0);
    ASSERT_TRUE(app->waitForExit(15000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
    // The shell has seen the items go; asked twice, so that what it did
    // as they went is behind its answer.
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            const std::optional<QStringList> left = registeredServices();
            return left && left->isEmpty();
        },
        15000))
        << "the shell still holds the items";
    registeredServices();

    for (const QString& label : reader->labelsHeard()) {
        EXPECT_FALSE(label.contains(placeholder))
            << "an item's label turned to \"" << label.toStdString() << "\"";
    }
    const QStringList errors = shellErrors(logBefore, {"JS ERROR"});
    EXPECT_TRUE(errors.isEmpty()) << "the shell's log:\n" << errors.join('\n').toStdString();
}

TEST_F(GnomeJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

// The shell moves the keyboard for neither press, so the popover, which
// holds it, closes on the press itself; the press still reaches the shell
// (the clock opens the calendar).
TEST_F(GnomeX11Journey, APressOnTheDesktopOrTheClockClosesThePopover) {
    pressesOutsideCloseThePopover();
}

// On Wayland the X server hears of neither press: the popover covers the
// rest of the desktop while it shows, and the press goes no further (the
// calendar does not open).
TEST_F(GnomeWaylandJourney, APressOnTheDesktopOrTheClockClosesThePopover) {
    pressesOutsideCloseThePopover();
}

// A double click on the item of the open popover closes it, as it opened
// it: the press that closes it is the cover's, and so is the rest of the
// double click, which reaching the item as a click would open the shell's
// menu of the item.
TEST_F(GnomeWaylandJourney, ADoubleClickOnTheOpenItemClosesItsPopoverAndOpensNoMenu) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const std::vector<QRect> drawn = waitForItemsDrawn(3);
    ASSERT_FALSE(drawn.empty()) << "no item drawn in the top bar";
    const QPoint item = drawn.front().center();
    const std::optional<QString> module = openPopover(*app, item);
    ASSERT_TRUE(module) << app->log().toStdString();
    const std::optional<QRect> popover = popoverBesideThePanel(*app);
    ASSERT_TRUE(popover) << "no popover window shown";
    const QByteArray closed = (*module + QStringLiteral(" popover closed")).toUtf8();
    const int closedBefore = countOf(*app, closed);
    const std::size_t callsFrom = callsSeen();
    click(item, 2);
    ASSERT_TRUE(testing::waitUntil([&] { return countOf(*app, closed) > closedBefore; }, 3000))
        << "a double click on the item left its popover open";
    // Opened again: by then the shell has had the whole double click.
    const std::size_t reopenFrom = callsSeen();
    ASSERT_EQ(openPopover(*app, item), module) << app->log().toStdString();
    EXPECT_EQ(hostCalls(QStringLiteral("Event"), QStringLiteral("opened"), callsFrom) -
                  hostCalls(QStringLiteral("Event"), QStringLiteral("opened"), reopenFrom),
              0)
        << "the double click that closed the popover opened the shell's menu of the item";
    screenshot(QStringLiteral("opened-again"));
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// (Orca lags the app under the shell's own events: a journey that closes
// the popover before Orca has caught up hears only "panel.", the shell's
// top bar that the double click went to.)
TEST_F(GnomeReaderJourney, OrcaReadsThePopoverAsItOpensAndAsTheKeyboardMoves) {
    popoverIsHeardAsItOpensAndAsTheKeyboardMoves(true);
}

// On X11 Orca hears the press itself, takes the window under the pointer
// for where the user is, silently, and says only the control with the
// keyboard as the window activates.
TEST_F(GnomeX11ReaderJourney, OrcaReadsThePopoverAsItOpensAndAsTheKeyboardMoves) {
    popoverIsHeardAsItOpensAndAsTheKeyboardMoves(false);
}

TEST_F(GnomeX11Journey, EscapeClosesThePopover) {
    escapeClosesThePopover();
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
