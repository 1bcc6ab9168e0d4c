// The pages a person checks against other tools and the pages a machine has
// little to show on: the Disk page gives the figures df gives for "/", and
// on a machine without GPU figures, power readings or a battery the GPU and
// Power pages say what would be there and why it is not.

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "Providers/BatteryPresence.h"
#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::settle;
using testing::waitUntil;

class FiguresJourney : public PointerDesktop {
protected:
    // Brings the window forward with a second launch and waits for its title.
    ::testing::AssertionResult openWindow(AppProcess& app, const QString& title) {
        auto second = launch();
        if (!second->waitForExit(20000)) {
            return ::testing::AssertionFailure() << "the second launch did not end";
        }
        if (!waitForFocusedTitle(title)) {
            return ::testing::AssertionFailure()
                   << "focused: " << focusedWindowTitle().toStdString() << "\n"
                   << app.log().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // The first object in the window whose name matches, once it is there.
    std::optional<AccessibleTree::Node> nodeNamed(const QRegularExpression& name,
                                                  const QString& window) {
        std::optional<AccessibleTree::Node> found;
        waitUntil(
            [&] {
                for (const auto& node : tree.nodes(window)) {
                    if (name.match(node.name).hasMatch()) {
                        found = node;
                        return true;
                    }
                }
                return false;
            },
            15000);
        return found;
    }
};

// df's Use% of "/": used (total less free) of used plus available, the
// blocks kept back for root counting on neither side.
std::optional<int> dfPercentOfRoot() {
    struct statvfs stats {};
    if (::statvfs("/", &stats) != 0) {
        return std::nullopt;
    }
    const double used = static_cast<double>(stats.f_blocks - stats.f_bfree);
    const double usable = used + static_cast<double>(stats.f_bavail);
    if (usable <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::ceil(used / usable * 100 - 1e-9));  // df rounds up
}

TEST_F(FiguresJourney, TheDiskPageGivesTheFiguresDfGivesForTheRootFileSystem) {
    const auto expected = dfPercentOfRoot();
    ASSERT_TRUE(expected);
    writeOwnSettings("desktop.selection=disk\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(openWindow(*app, QStringLiteral("Disk")));

    // The volume ring of "/" reads "<percent> used, <free> free of <size>".
    std::optional<int> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& node : tree.nodes(QStringLiteral("Disk"))) {
                const auto match =
                    QRegularExpression(QStringLiteral("^(\\d+)% used, ")).match(node.description);
                if (match.hasMatch()) {
                    shown = match.captured(1).toInt();
                    return true;
                }
            }
            return false;
        },
        15000))
        << "no volume says how full it is";
    screenshot(QStringLiteral("disk"));
    // A build writing files meanwhile may move it by a point.
    EXPECT_LE(std::abs(*shown - *expected), 1)
        << "shown " << *shown << "%, df " << *expected << "%";
    const auto nodes = tree.nodes(QStringLiteral("Disk"));
    EXPECT_TRUE(std::none_of(nodes.begin(), nodes.end(), [](const AccessibleTree::Node& node) {
        return node.name.contains(QStringLiteral("Startup Disk"));
    })) << "the system volume has its Linux name";
}

TEST_F(FiguresJourney, PagesWithNothingToShowSayWhatWouldBeThereAndWhy) {
    if (std::filesystem::exists("/sys/class/drm") ||
        std::filesystem::exists("/sys/class/powercap") || BatteryPresence::isPresent()) {
        GTEST_SKIP() << "this machine has a GPU driver, energy counters or a battery";
    }
    writeOwnSettings("desktop.selection=gpu\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(openWindow(*app, QStringLiteral("GPU & Neural Engine")));
    const auto gpu =
        nodeNamed(QRegularExpression(QStringLiteral("^GPU activity is not available on this "
                                                    "computer: .*graphics drivers")),
                  QStringLiteral("GPU & Neural Engine"));
    screenshot(QStringLiteral("gpu"));
    EXPECT_TRUE(gpu) << "the GPU page says what would be there and why it is not";

    key(QStringLiteral("ctrl+8"));
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Power")));
    const auto power =
        nodeNamed(QRegularExpression(QStringLiteral("^Power readings are not available on this "
                                                    "computer: .*energy counters")),
                  QStringLiteral("Power"));
    settle(500);
    screenshot(QStringLiteral("power"));
    EXPECT_TRUE(power) << "the Power page says what would be there and why it is not";

    key(QStringLiteral("ctrl+9"));
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Processes")));
    // A row reads its cells in order; on this machine there is no energy to
    // read, so there is no Energy column (a column of dashes) to read out.
    const auto row = nodeNamed(QRegularExpression(QStringLiteral(", Memory .*, Disk Read ")),
                               QStringLiteral("Processes"));
    settle(1000);
    screenshot(QStringLiteral("processes"));
    ASSERT_TRUE(row) << "no process row is read out";
    EXPECT_FALSE(row->name.contains(QStringLiteral("Energy"))) << row->name.toStdString();
}

}  // namespace
}  // namespace quillmere::acceptance
