// The desktop window from the keyboard alone, as a person without a pointer
// takes it: the menus by F10 and by Alt with a title's letter, the
// self-monitor closed by Ctrl+W and Escape, and the palette's Find Process,
// which must leave nothing of the larger palette on the page beneath and
// hands the keyboard to the Processes search: from there the column header
// sorts, Down selects a row and Ctrl+Alt+Q quits it. A window opened on a
// page, and a page clicked, have the keyboard. On Insights & Alerts the
// keyboard stays on the page when the control it is on goes. Tab goes from
// a page's own stop through every control of the CPU, Memory and Processes
// pages, the Top Processes list one stop whose rows Down walks.

#include <gtest/gtest.h>

#include <signal.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>

#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <optional>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::settle;
using testing::TemporaryDirectory;
using testing::waitUntil;

// The app's controls are read as a screen reader reads them, so that the
// journey knows when the palette shows and what it offers.
class KeyboardJourney : public PointerDesktop {
protected:
    // The palette's field, on the screen with the keyboard in it, before
    // anything is typed; its name tells the palette's mode ("Command
    // Palette", "Find Process").
    std::optional<AccessibleTree::Node> paletteField(const QString& mode) {
        return tree.find(mode, QStringLiteral("text"), QStringLiteral("Overview"), 15000);
    }
    // Where the palette is drawn, on the screen.
    std::optional<QRect> paletteExtents() {
        std::optional<QRect> extents;
        for (const AccessibleTree::Node& node : tree.nodes(QStringLiteral("Overview"))) {
            if (node.name == QStringLiteral("Command Palette") && !node.extents.isEmpty()) {
                extents = extents ? extents->united(node.extents) : node.extents;
            }
        }
        return extents;
    }

    // Starts the app with its window on the Overview and the keyboard focus
    // in it: a second launch brings the window forward.
    std::unique_ptr<AppProcess> launchWithTheWindow() {
        auto app = launchOnPage("overview", QStringLiteral("Overview"));
        settle(500);
        return app;
    }

    // Without a window manager nothing hands the keyboard back when a
    // window closes: the journey gives it to the desktop window, as a click
    // on it would.
    void focusTheWindow() {
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Overview$"),
                 QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    }

    void quit(AppProcess& app) {
        app.terminate();
        ASSERT_TRUE(app.waitForExit(20000));
        EXPECT_EQ(app.exitCode(), 0) << app.log().toStdString();
    }
};

TEST_F(KeyboardJourney, F10AndAltWithATitlesLetterOpenTheWindowsMenus) {
    auto app = launchWithTheWindow();
    ASSERT_TRUE(app && app->running());

    // F10 opens the first menu; Down and Return choose its first item.
    key(QStringLiteral("F10"));
    EXPECT_TRUE(tree.find(QStringLiteral("About Quillmere"), QStringLiteral("menu item"), {}, 5000))
        << "F10 opened no menu";
    screenshot(QStringLiteral("f10"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("About Quillmere")))
        << "focused: " << focusedWindowTitle().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !windowShown(QStringLiteral("About Quillmere")); }, 15000));
    focusTheWindow();
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Overview")))
        << "focused: " << focusedWindowTitle().toStdString();

    // Alt+H opens Help, whose one item is the welcome.
    key(QStringLiteral("alt+h"));
    EXPECT_TRUE(
        tree.find(QStringLiteral("Welcome to Quillmere"), QStringLiteral("menu item"), {}, 5000))
        << "Alt+H opened no menu";
    screenshot(QStringLiteral("alt-h"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("Welcome to Quillmere")))
        << "focused: " << focusedWindowTitle().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(
        waitUntil([&] { return !windowShown(QStringLiteral("Welcome to Quillmere")); }, 15000));

    quit(*app);
}

TEST_F(KeyboardJourney, TheSelfMonitorClosesOnCtrlWAndOnEscape) {
    auto app = launchWithTheWindow();
    ASSERT_TRUE(app && app->running());
    const QString title = QStringLiteral("Quillmere Self-Monitor");
    for (const QString& closing : {QStringLiteral("ctrl+w"), QStringLiteral("Escape")}) {
        SCOPED_TRACE(closing.toStdString());
        ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Overview")))
            << "focused: " << focusedWindowTitle().toStdString();
        // The palette with its debug commands opens the self-monitor.
        key(QStringLiteral("ctrl+alt+k"));
        ASSERT_TRUE(paletteField(QStringLiteral("Command Palette"))) << "no palette shows";
        type(QStringLiteral("self-monitor"));
        ASSERT_TRUE(
            tree.find(QStringLiteral("Show Self-Monitor"), {}, QStringLiteral("Overview"), 15000))
            << "the palette does not offer the self-monitor";
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForFocusedTitle(title))
            << "focused: " << focusedWindowTitle().toStdString() << "\n"
            << app->log().toStdString();
        screenshot(QStringLiteral("self-monitor"));

        key(closing);
        EXPECT_TRUE(waitUntil([&] { return !windowShown(title); }, 10000))
            << "still open after " << closing.toStdString();
        focusTheWindow();
    }
    EXPECT_TRUE(app->running());
    quit(*app);
}

// Ctrl+Alt+K brings the palette's debug commands however late the app reads
// the chord: here only once its keys are up again, as on a busy machine.
TEST_F(KeyboardJourney, CtrlAltKReadLateStillOffersTheDebugCommands) {
    auto app = launchWithTheWindow();
    ASSERT_TRUE(app && app->running());
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Overview")))
        << "focused: " << focusedWindowTitle().toStdString();
    ASSERT_EQ(::kill(app->pid(), SIGSTOP), 0);
    key(QStringLiteral("ctrl+alt+k"));
    ASSERT_EQ(::kill(app->pid(), SIGCONT), 0);
    ASSERT_TRUE(paletteField(QStringLiteral("Command Palette"))) << "no palette shows";
    type(QStringLiteral("self-monitor"));
    EXPECT_TRUE(
        tree.find(QStringLiteral("Show Self-Monitor"), {}, QStringLiteral("Overview"), 15000))
        << "the palette opened without its debug commands";
    quit(*app);
}

TEST_F(KeyboardJourney, FindProcessLeavesNothingOfTheLargerPaletteOnThePage) {
    auto app = launchWithTheWindow();
    ASSERT_TRUE(app && app->running());
    const QRect frame = focusedWindowFrame();
    const QImage page = screenshot(QStringLiteral("overview"));
    ASSERT_FALSE(page.isNull());

    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(paletteField(QStringLiteral("Command Palette"))) << "no palette shows";
    type(QStringLiteral("find process"));
    // The palette with its list, and all its shadow reaches.
    ASSERT_TRUE(
        tree.find(QStringLiteral("Find Process\u2026"), {}, QStringLiteral("Overview"), 15000))
        << "the palette does not offer Find Process";
    const std::optional<QRect> covered = paletteExtents();
    ASSERT_TRUE(covered);
    screenshot(QStringLiteral("palette"));
    key(QStringLiteral("Return"));
    // The palette has shrunk to its field once the field takes its new name.
    ASSERT_TRUE(paletteField(QStringLiteral("Find Process")))
        << "the palette did not turn to Find Process";
    const QImage found = screenshot(QStringLiteral("find-process"));
    ASSERT_FALSE(found.isNull());

    // Where the larger palette and its shadow lay, outside the field-sized
    // palette and its shadow, the page's own colour shows again between the
    // tiles. The tiles change their figures; the gaps between them do not.
    // The page's colour is that of the window's bottom right corner, which
    // no tile reaches.
    const auto withShadow = [](const QRect& panel) { return panel.adjusted(-16, -16, 16, 22); };
    const QRect area = withShadow(*covered).intersected(page.rect());
    const std::optional<QRect> fieldSized = paletteExtents();
    ASSERT_TRUE(fieldSized);
    const QRect smaller = withShadow(*fieldSized);
    const QRgb background = page.pixel(frame.right() - 4, frame.bottom() - 4);
    // A gap between tiles is page colour all round; a chart's grid line may
    // be drawn in the page's grey, but has a tile's white above and below.
    const auto inAGap = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint at(x + dx, y + dy);
                if (!page.rect().contains(at) || page.pixel(at) != background) {
                    return false;
                }
            }
        }
        return true;
    };
    int stale = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            stale += !smaller.contains(x, y) && inAGap(x, y) && found.pixel(x, y) != background;
        }
    }
    std::cout << "palette covered " << area.width() << "x" << area.height() << " at " << area.x()
              << "," << area.y() << "; checked outside " << smaller.width() << "x"
              << smaller.height() << "\n";
    EXPECT_EQ(stale, 0) << "pixels of the larger palette left on the page";

    // Two idle processes of a name of their own; the later one has the
    // larger PID.
    TemporaryDirectory folder;
    const QString program = QString::fromStdString((folder.path() / "qm-sortcheck").string());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    std::array<QProcess, 2> idle;
    for (auto& process : idle) {
        process.start(program, {QStringLiteral("600")});
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    ASSERT_LT(idle[0].processId(), idle[1].processId());

    // The name, Return: the Processes page lists the two, the keyboard in
    // its search.
    type(QStringLiteral("qm-sortcheck"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("Processes")));
    // Listed once the page has read the processes: a row each, named by
    // the process and its figures.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto nodes = tree.nodes(QStringLiteral("Processes"));
            return std::count_if(nodes.begin(), nodes.end(), [](const AccessibleTree::Node& node) {
                       return node.role == QStringLiteral("list item") &&
                              node.name.startsWith(QStringLiteral("qm-sortcheck, "));
                   }) == 2;
        },
        15000))
        << "the Processes page does not list the two";

    screenshot(QStringLiteral("found"));
    // Tab passes the buttons, which have no process yet, to the column
    // header on the CPU column; End and Space twice sort by PID, largest
    // first. Shift+Tab goes back to the search, Down selects the first row.
    key(QStringLiteral("Tab"));
    key(QStringLiteral("End"));
    key(QStringLiteral("space"));
    key(QStringLiteral("space"));
    settle(300);
    screenshot(QStringLiteral("sorted"));
    key(QStringLiteral("shift+Tab"));
    key(QStringLiteral("Down"));
    settle(300);
    screenshot(QStringLiteral("selected"));
    // Ctrl+Alt+Q asks to quit it; Return takes the default, Quit.
    key(QStringLiteral("ctrl+alt+q"));
    EXPECT_TRUE(
        waitUntil([&] { return focusedWindowTitle() != QStringLiteral("Processes"); }, 5000));
    settle(300);
    screenshot(QStringLiteral("confirm"));
    key(QStringLiteral("Return"));
    // Ended: gone, or a zombie its parent has not reaped yet.
    const auto ended = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return true;
        }
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(waitUntil([&] { return ended(idle[1].processId()); }, 10000))
        << "the process with the larger PID was quit";
    EXPECT_FALSE(ended(idle[0].processId())) << "and only that one";

    for (auto& process : idle) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    quit(*app);
}

// Opened on the Processes page from outside, the window has the keyboard in
// the page: "cc1" typed there is searched for, and does not choose the CPU
// page through the sidebar's search by typing. A click on a page's blank
// space gives that page the keyboard: Down and Page Down then scroll it,
// and do not choose the next sections. Each check follows the palette's
// opening, which comes after the keys before it were taken.
TEST_F(KeyboardJourney, TheKeyboardIsInThePageOpenedFromOutsideAndInThePageClicked) {
    auto app = launchOnPage("processes", QStringLiteral("Processes"));
    ASSERT_TRUE(app && app->running());
    type(QStringLiteral("cc1"));
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(tree.find(QStringLiteral("Command Palette"), QStringLiteral("text"), {}, 15000))
        << "no palette shows";
    EXPECT_EQ(focusedWindowTitle(), QStringLiteral("Processes")) << "the sidebar took the keys";
    screenshot(QStringLiteral("typed-on-processes"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !tree.find(QStringLiteral("Command Palette"), QStringLiteral("text"), {}, 0);
        },
        15000));

    // CPU from the sidebar, with the pointer: the sidebar has the keyboard.
    const auto row = tree.find(QStringLiteral("CPU"), QStringLiteral("list item"),
                               QStringLiteral("Processes"), 15000);
    ASSERT_TRUE(row) << "no CPU row in the sidebar";
    click(row->extents.center().x(), row->extents.center().y());
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("CPU")))
        << "focused: " << focusedWindowTitle().toStdString();
    // A click on the page's header, its title, which takes no focus of its
    // own.
    std::optional<QRect> title;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree.nodes(QStringLiteral("CPU"))) {
                if (node.name == QStringLiteral("CPU") &&
                    node.role != QStringLiteral("list item") &&
                    node.extents.left() > row->extents.right() && !node.extents.isEmpty() &&
                    node.extents.height() < 100) {
                    title = node.extents;
                    return true;
                }
            }
            return false;
        },
        15000))
        << "the CPU page shows no title";
    click(title->center().x(), title->center().y());
    key(QStringLiteral("Down"));
    key(QStringLiteral("Next"));
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(tree.find(QStringLiteral("Command Palette"), QStringLiteral("text"), {}, 15000))
        << "no palette shows";
    EXPECT_EQ(focusedWindowTitle(), QStringLiteral("CPU")) << "the sidebar took the keys";
    screenshot(QStringLiteral("scrolled-cpu"));
    quit(*app);
}

class InsightsKeyboardJourney : public PointerDesktop {};

// "Turn On" in the notice turns background analysis on, and the notice goes
// with the button that had the focus. The focus goes on to the page's next
// control, the CPU Above box: Tab then reaches the CPU threshold and Up steps
// it. A focus dropped to the window would have Tab land in the sidebar and Up
// choose another page.
TEST_F(InsightsKeyboardJourney, AnsweringTheNoticeKeepsTheKeyboardOnThePage) {
    const QString title = QStringLiteral("Insights & Alerts");
    auto app = launchOnPage("insights", title, "insights.background=false");
    screenshot(QStringLiteral("notice"));

    ASSERT_TRUE(clickControl(QStringLiteral("Turn On"), QStringLiteral("push button"), title));
    EXPECT_TRUE(waitUntil(
        [&] { return setting(QStringLiteral("insights.background")) == QStringLiteral("true"); },
        10000));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Up"));
    EXPECT_TRUE(waitUntil(
        [&] { return setting(QStringLiteral("insights.rules")).contains(QStringLiteral("0.95")); },
        10000))
        << "rules: " << setting(QStringLiteral("insights.rules")).toStdString();
    screenshot(QStringLiteral("stepped"));
    EXPECT_EQ(focusedWindowTitle(), title) << "still on the page";

    app->terminate();
    ASSERT_TRUE(app->waitForExit(20000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

// Tab goes through every control of a module page and of the Processes
// page, from the page's own stop, the way the window shows them, and comes
// back to the sections; on the CPU page the Top Processes list is one stop,
// whose rows Down walks and which one Tab leaves.
class PageTabJourney : public PointerDesktop {
protected:
    // The control with the keyboard in the window titled `window`, as an
    // assistive tool reads it: the first named object in the focused state,
    // leaving out the sidebar's row of the open page, which stays focused
    // in its own list wherever the keyboard is. Its role says "top process"
    // for a row of the Top Processes list, read in the same look, since the
    // rows change places and entries from one listing to the next.
    std::optional<AccessibleTree::Node> stop(const QString& window) {
        bool inTopProcesses = false;
        for (AccessibleTree::Node& node : tree.nodes(window)) {
            if (node.role == QStringLiteral("list")) {
                inTopProcesses = node.name == QStringLiteral("Top Processes");
            }
            if (node.focused && !node.name.isEmpty() &&
                !(node.role == QStringLiteral("list item") && node.name == window)) {
                if (inTopProcesses && node.role == QStringLiteral("list item")) {
                    node.role = QStringLiteral("top process");
                }
                return node;
            }
        }
        return std::nullopt;
    }
    // Presses `keys` and waits until the keyboard is on another stop than
    // `from`; that stop.
    std::optional<AccessibleTree::Node> press(const QString& keys, const QString& window,
                                              const std::optional<AccessibleTree::Node>& from) {
        key(keys);
        std::optional<AccessibleTree::Node> to;
        waitUntil(
            [&] {
                to = stop(window);
                return to && (!from || to->path != from->path);
            },
            10000);
        return to;
    }
    // Whether the window lists processes: rows its lists stop on.
    bool listsProcesses(const QString& window) {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree.nodes(window)) {
                    if (node.role == QStringLiteral("list item") &&
                        node.name.contains(QStringLiteral(", "))) {
                        return true;
                    }
                }
                return false;
            },
            20000);
    }
    static QString describe(const std::optional<AccessibleTree::Node>& node) {
        return node ? node->role + QStringLiteral(" | ") + node->name : QStringLiteral("nothing");
    }
};

TEST_F(PageTabJourney, TabReachesTheTopProcessesRowsDownWalksThemAndTabLeaves) {
    const QString page = QStringLiteral("CPU");
    auto app = launchOnPage("cpu", page);
    ASSERT_TRUE(app && app->running());
    ASSERT_TRUE(listsProcesses(page)) << "the CPU page lists no processes";
    const auto isRow = [](const std::optional<AccessibleTree::Node>& node) {
        return node && node->role == QStringLiteral("top process");
    };
    // From the sections, Tab by Tab, to a row of the list.
    auto at = press(QStringLiteral("shift+Tab"), page, stop(page));
    ASSERT_EQ(describe(at), QStringLiteral("list | Sections"));
    QStringList passed;
    for (int stops = 0; stops < 10 && !isRow(at); ++stops) {
        at = press(QStringLiteral("Tab"), page, at);
        passed << describe(at);
        if (!at || at->name == QStringLiteral("Sections")) {
            break;
        }
    }
    ASSERT_TRUE(isRow(at)) << "Tab went through "
                           << passed.join(QStringLiteral("; ")).toStdString();
    screenshot(QStringLiteral("row"));
    // Down: another row of the list has the keyboard. Which one the
    // ranking decides by the time it is read.
    at = press(QStringLiteral("Down"), page, at);
    EXPECT_TRUE(isRow(at)) << describe(at).toStdString();
    // One Tab leaves the list: the page has nothing after it, so the
    // keyboard is back in the sections.
    at = press(QStringLiteral("Tab"), page, at);
    EXPECT_EQ(describe(at), QStringLiteral("list | Sections"));
    quit(*app);
}

// Each page's stops, from the sections round to them again.
TEST_F(PageTabJourney, TabReachesEveryControlOfThePage) {
    struct Case {
        std::string section;
        QString title;
        QStringList stops;  // role and the name's start, in order
    };
    const QString row = QStringLiteral("top process | ");
    for (const Case& c : {
             Case{"cpu", QStringLiteral("CPU"), {QStringLiteral("filler | CPU"), row}},
             Case{"memory", QStringLiteral("Memory"), {QStringLiteral("filler | Memory"), row}},
             Case{"processes",
                  QStringLiteral("Processes"),
                  {QStringLiteral("text | Search by name or PID"),
                   QStringLiteral("filler | Sort By"), QStringLiteral("list | Processes")}},
         }) {
        SCOPED_TRACE(c.section);
        auto app = launchOnPage(c.section, c.title);
        ASSERT_TRUE(app && app->running());
        ASSERT_TRUE(listsProcesses(c.title)) << "no processes listed";
        auto at = press(QStringLiteral("shift+Tab"), c.title, stop(c.title));
        ASSERT_EQ(describe(at), QStringLiteral("list | Sections"));
        QStringList reached;
        for (int stops = 0; stops < 12; ++stops) {
            at = press(QStringLiteral("Tab"), c.title, at);
            if (!at || at->name == QStringLiteral("Sections")) {
                break;
            }
            reached << describe(at);
        }
        EXPECT_EQ(reached.size(), c.stops.size())
            << reached.join(QStringLiteral("; ")).toStdString();
        for (int i = 0; i < std::min(reached.size(), c.stops.size()); ++i) {
            EXPECT_TRUE(reached[i].startsWith(c.stops[i]))
                << reached[i].toStdString() << " for " << c.stops[i].toStdString();
        }
        EXPECT_EQ(describe(at), QStringLiteral("list | Sections"))
            << "Tab came back to the sections";
        quit(*app);
    }
}

}  // namespace
}  // namespace quillmere::acceptance
