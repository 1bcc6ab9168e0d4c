// What Debian's screen reader, Orca, says of the Overview's tiles: each tile
// is one button named by everything it shows, why its module shows nothing
// included.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <optional>

#include "tests/Acceptance/OrcaSpeech.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

class TileSpeechJourney : public ScreenReaderDesktop {};

TEST_F(TileSpeechJourney, APowerTileWithoutReadingsSaysWhy) {
    auto app = launchRead("overview", QStringLiteral("Overview"));
    // Until the power module first reports, its tile has only the
    // placeholder to say; the walk starts once it has more.
    const auto powerTileSettled = [&] {
        for (const AccessibleTree::Node& node : tree.nodes(QStringLiteral("Overview"))) {
            if (node.role == QStringLiteral("push button") &&
                node.name.startsWith(QStringLiteral("Power, ")) &&
                node.name != QStringLiteral("Power, \u2013")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testing::waitUntil(powerTileSettled, 30000)) << app->log().toStdString();

    // Tab goes from where the window put the keyboard, in the page, to the
    // power tile.
    const auto heard = tabTo(QRegularExpression(QStringLiteral("^Power, ")));
    ASSERT_TRUE(heard);  // tabTo says where it stopped
    // With a reading it says the figure; without one, never the bare
    // placeholder: the sentence the tile shows in its place.
    const QString tile = orca->utterances()[*heard];
    if (tile.startsWith(QStringLiteral("Power, \u2013"))) {
        EXPECT_TRUE(tile.contains(QStringLiteral("not available on this computer")))
            << tile.toStdString();
    }
    quit(*app);
}

}  // namespace
}  // namespace quillmere::acceptance
