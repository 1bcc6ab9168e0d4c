// What Debian's screen reader, Orca, says of the app as a person who cannot
// see the screen takes it: the window it opens on.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <memory>

#include "tests/Acceptance/OrcaSpeech.h"

namespace quillmere::acceptance {
namespace {

class SpeechJourney : public ScreenReaderDesktop {
protected:
    // Starts the app with its window open on the page titled `title`: a
    // second launch brings the window forward.
    std::unique_ptr<AppProcess> launchOn(const std::string& section, const QString& title) {
        writeOwnSettings("desktop.selection=" + section);
        auto app = launch();
        EXPECT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
        {
            auto second = launch();
            EXPECT_TRUE(second->waitForExit(20000));
        }
        EXPECT_TRUE(waitForFocusedTitle(title))
            << "focused: " << focusedWindowTitle().toStdString() << "\n"
            << app->log().toStdString();
        return app;
    }

    void quit(AppProcess& app) {
        app.terminate();
        ASSERT_TRUE(app.waitForExit(20000));
        EXPECT_EQ(app.exitCode(), 0) << app.log().toStdString();
    }
};

TEST_F(SpeechJourney, OrcaReadsTheWindowTheAppOpens) {
    auto app = launchOn("insights", QStringLiteral("Insights & Alerts"));
    EXPECT_TRUE(orca->waitFor(QRegularExpression(QStringLiteral("^Insights & Alerts"))))
        << orca->said();
    quit(*app);
}

}  // namespace
}  // namespace quillmere::acceptance
