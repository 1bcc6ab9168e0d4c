// Recording history: the user turns it on in the settings page, quits, and
// finds the readings on the History page after the next launch.

#include <gtest/gtest.h>

#include <string>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

class RecordingJourney : public PointerDesktop {
protected:
    std::optional<QRect> openFromTray(const QString& label, const QString& title) {
        const QString item = trayItem();
        if (item.isEmpty() || !chooseFromTrayMenu(item, label) || !waitForFocusedTitle(title)) {
            return std::nullopt;
        }
        return focusedWindowFrame();
    }
};

TEST_F(RecordingJourney, RecordingTurnedOnInSettingsShowsOnTheHistoryPageAfterARelaunch) {
    writeOwnSettings("history.enabled=false");
    {
        auto app = launch();
        ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
        const auto window =
            openFromTray(QStringLiteral("Settings\u2026"), QStringLiteral("Settings"));
        ASSERT_TRUE(window) << app->log().toStdString();
        const auto toggle = scrollTo(QStringLiteral("Record History"), *window,
                                     QStringLiteral("check box"), QStringLiteral("Settings"));
        ASSERT_TRUE(toggle);
        // The box itself, at the left of its row.
        click(toggle->left() + 8, toggle->center().y());
        ASSERT_TRUE(app->waitForLog("History recording started", 10000))
            << app->log().toStdString();
        EXPECT_EQ(setting(QStringLiteral("history.enabled")), QStringLiteral("true"));
        screenshot(QStringLiteral("recording"));
        // A ten-second sample or so, then a quit as a logout ends the app.
        testing::settle(12000);
        app->terminate();
        ASSERT_TRUE(app->waitForExit());
        EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
    }
    EXPECT_GT(rowsOf(historyDatabase(), "rollup_10s"), 0);

    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    AppProcess page(QStringLiteral(QUILLMERE_APP_BINARY),
                    {QStringLiteral("intent"), QStringLiteral("page"), QStringLiteral("history")},
                    environment());
    ASSERT_TRUE(page.waitForExit(20000));
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("History"))) << app->log().toStdString();
    ASSERT_TRUE(clickControl(QStringLiteral("1 Hour"), {}, QStringLiteral("History")));
    // The CPU chart tells a screen reader what it draws: the recorded range.
    QString told;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& node : tree.nodes(QStringLiteral("History"))) {
                if (node.name == QLatin1String("CPU") && node.description.contains("averaged")) {
                    told = node.description;
                    return true;
                }
            }
            return false;
        },
        10000));
    screenshot(QStringLiteral("history"));
}

}  // namespace
}  // namespace quillmere::acceptance
