// Asking Quillmere from a script: the intent command answers from the
// running app, and says plainly when there is none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/Acceptance/AcceptanceSupport.h"

namespace quillmere::acceptance {
namespace {

class IntentJourney : public Desktop {
protected:
    std::unique_ptr<AppProcess> intent(const QStringList& words) {
        QStringList arguments{QStringLiteral("intent")};
        arguments << words;
        return std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_APP_BINARY), arguments,
                                            environment());
    }
};

TEST_F(IntentJourney, AMetricComesFromTheRunningAppAndWithoutOneTheCommandSaysUnavailable) {
    // Nothing owns the app's name yet, and this bus cannot start it.
    {
        auto ask = intent({QStringLiteral("metric"), QStringLiteral("cpu")});
        ASSERT_TRUE(ask->waitForExit(20000));
        EXPECT_TRUE(ask->exitedNormally());
        EXPECT_EQ(ask->exitCode(), 69) << ask->log().toStdString();
        EXPECT_FALSE(ask->log().contains("Quillmere launched"))
            << "the command never becomes the app";
    }

    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    auto ask = intent({QStringLiteral("metric"), QStringLiteral("cpu")});
    ASSERT_TRUE(ask->waitForExit(20000));
    EXPECT_EQ(ask->exitCode(), 0) << ask->log().toStdString();
    // This machine's CPU, read by the app: busy, user and system shares.
    EXPECT_THAT(ask->log().toStdString(),
                ::testing::ContainsRegex("CPU [0-9]+%  user [0-9]+%  system [0-9]+%"));
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace quillmere::acceptance
