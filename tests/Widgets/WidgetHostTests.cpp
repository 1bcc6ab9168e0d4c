/*
 * WidgetHost runs here over real files, with the clock replaced by a number. The host gets
 * callbacks for the store and the time, so a test changes the file or the clock and then calls the
 * host. start comes first: it loads the saved placements and reads the snapshot file for the first
 * timeline. Results are checked through the host's accessors and by reading the placement file
 * back from disk. The last test leaves the host aside and draws images to a file.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <fstream>

#include <variant>

#include "Widgets/Qt/DesktopWidgetWindow.h"
#include "Widgets/Qt/WidgetHost.h"
#include "Widgets/Qt/WidgetRenderCommand.h"
#include "tests/Widgets/TemporaryFolder.h"
#include "tests/Widgets/WidgetSamples.h"

namespace quillmere {
namespace {

// A host over a folder of the test's own, on a clock the test moves.
class WidgetHostTests : public ::testing::Test {
protected:
    // Declared first because the store and the placement file take their paths from it. The host
    // comes last, as its callbacks use the members above it, and so it is also destroyed first.
    testing::TemporaryFolder folder;
    WidgetSnapshotStore store{folder.path()};
    WidgetPlacementFile placementFile{folder.path()};
    double now = 1'797'000'000;
    // The callbacks look at the members when they are called, so a later change of now or of the
    // store's file reaches the host without building it anew.
    WidgetHost host{{placementFile,
                     [this] { return std::optional(store); },
                     [this] { return now; },
                     {},
                     false}};

    const WidgetConfiguration& metric() { return QuillmereWidgets::widgets()[0]; }
    const WidgetConfiguration& overview() { return QuillmereWidgets::widgets()[1]; }
};

TEST_F(WidgetHostTests, PlacementsAreSavedAfterEveryChange) {
    host.start();
    EXPECT_TRUE(host.placements().empty());
    EXPECT_EQ(placementFile.hasWidgets(), false);

    host.add(metric(), WidgetFamily::small);
    host.add(overview(), WidgetFamily::large);
    host.add(overview(), WidgetFamily::small);  // not a size the overview comes in
    // The refused third widget must leave no entry, or the indexes below would be off.
    ASSERT_EQ(host.placements().size(), 2u);
    // The file is compared with the list in memory right after adding, with no separate call to
    // save.
    EXPECT_EQ(placementFile.read(), host.placements());
    EXPECT_EQ(placementFile.hasWidgets(), true);

    // A copy of the id, because it is still needed after the placement has been removed.
    const auto metricId = host.placements()[0].id;
    host.chooseMetric(metricId, WidgetMetric::network);
    host.moved(metricId, 120, 80);
    const auto saved = placementFile.read();
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[0].metric, WidgetMetric::network);
    EXPECT_EQ((*saved)[0].x, 120);

    host.remove(metricId);
    // The overview has moved up to index 0 after the first removal.
    host.remove(host.placements()[0].id);
    EXPECT_EQ(placementFile.read(), std::vector<WidgetPlacement>{});
    EXPECT_EQ(placementFile.hasWidgets(), false);
    EXPECT_EQ(host.window(metricId), nullptr);
}

TEST_F(WidgetHostTests, APlacedWidgetComesBackAtStart) {
    // Written before start, because start is what loads it.
    placementFile.write({{"kept", std::string(QuillmereWidgets::metricKind), WidgetFamily::small,
                          WidgetMetric::memory, 10, 20}});
    host.start();
    ASSERT_EQ(host.placements().size(), 1u);
    auto* window = host.window("kept");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->placement().metric, WidgetMetric::memory);
}

TEST_F(WidgetHostTests, TheFileIsReadOnlyAtStartOnReloadAndOnConfigurationChanges) {
    store.write(testing::busyLaptopFile(now - 1000));
    host.start();
    // The file is read once at start even with no widget placed.
    EXPECT_EQ(host.fileReads(), 1);
    ASSERT_EQ(host.timeline().size(), 2u);
    EXPECT_EQ(host.shownEntry(), 0u);
    // In milliseconds: the file is 1000 s old, so 5401 - 1000 = 4401 s remain, or 4401000 ms.
    EXPECT_EQ(host.nextEntryDelay(), (5401 - 1000) * 1000);

    // The stale entry comes on its own, without a read.
    now += 4401;
    // The test moves the clock by those 4401 s and makes the call itself, so it need not wait. The
    // second entry is the last, and no delay follows it.
    host.showNextEntry();
    EXPECT_EQ(host.shownEntry(), 1u);
    EXPECT_EQ(host.nextEntryDelay(), std::nullopt);
    EXPECT_EQ(host.fileReads(), 1);

    host.add(metric(), WidgetFamily::small);
    EXPECT_EQ(host.fileReads(), 2);
    host.moved(host.placements()[0].id, 1, 1);
    // A move changes only the position, so the count stays at 2; adding a widget or choosing a
    // metric changes what is shown and costs one read each.
    EXPECT_EQ(host.fileReads(), 2);
    host.chooseMetric(host.placements()[0].id, WidgetMetric::power);
    EXPECT_EQ(host.fileReads(), 3);

    // A reload with a new file starts a new timeline from its first entry.
    store.write(testing::busyLaptopFile(now - 5));
    // Until this call the host still shows entry 1 of the old timeline.
    host.reloadTimelines();
    EXPECT_EQ(host.fileReads(), 4);
    EXPECT_EQ(host.shownEntry(), 0u);
    ASSERT_EQ(host.timeline().size(), 2u);
    EXPECT_EQ(host.timeline()[1].date, now - 5 + 5401);
}

TEST_F(WidgetHostTests, UnreadablePlacementsStartEmptyAndAreNotOverwrittenUntilAChange) {
    {
        // The inner block closes the stream, so the bytes are on disk before start reads them.
        std::ofstream out(placementFile.url);
        out << "{broken";
    }
    host.start();
    EXPECT_TRUE(host.placements().empty());
    // Still unreadable after start. Had start saved its empty list, the answer would be false.
    EXPECT_EQ(placementFile.hasWidgets(), std::nullopt);
}

TEST_F(WidgetHostTests, RenderCommandDrawsTheFileOrTheNoDataState) {
    struct Case {
        const char* name;
        bool writeFile;
        std::vector<std::string> arguments;
        // Size of the finished image in pixels, after scaling: a small widget of 170 by 170 gives
        // 340 by 340 at scale 2.
        int width;
        int height;
    };
    const auto out = (folder.path() / "out.png").string();
    const Case cases[] = {
        {"overview medium without a file",
         false,
         {"--render", "overview", "--family", "medium", "-o", out},
         364,
         170},
        {"overview large",
         true,
         {"--render", "overview", "--family", "large", "-o", out},
         364,
         382},
        {"metric at scale 2",
         true,
         {"--render", "metric", "--metric", "battery", "--family", "small", "--scale", "2", "-o",
          out},
         340,
         340},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case runs without a file and still has to produce an image and return 0.
        store.remove();
        if (c.writeFile) {
            store.write(testing::busyLaptopFile(now - 30));
        }
        const auto options = RenderOptions::parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<RenderOptions>(options));
        std::string error;
        ASSERT_EQ(renderWidgetToFile(std::get<RenderOptions>(options), store, now, error), 0)
            << error;
        const QImage image(QString::fromStdString(out));
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
    }
    std::string error;
    // The options parse, but the folder does not exist, so the failure comes from saving the
    // image. It gives 1 and a message.
    RenderOptions unwritable = std::get<RenderOptions>(
        RenderOptions::parse({"--render", "overview", "-o", "/nonexistent/folder/out.png"}));
    EXPECT_EQ(renderWidgetToFile(unwritable, store, now, error), 1);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quillmere
