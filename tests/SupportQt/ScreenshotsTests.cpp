/*
 * Tests rendering with a widget whose painted area is known exactly, so sizes and ink can be
 * worked out by hand, at normal and doubled pixel density. Saving is tested by reading a picture
 * back from a temporary folder and by names and images that must be refused. The last test changes
 * the process environment and clears it again.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <stdexcept>

#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere::testing {
namespace {

// Paints a filled square of its own size hint, in the top-left quarter.
class SquareWidget : public QWidget {
public:
    QSize sizeHint() const override { return {40, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height() / 2), QColor(0, 128, 0));
    }
};

TEST(ScreenshotsTests, AWidgetNeverSizedRendersAtItsSizeHint) {
    SquareWidget widget;
    const QImage image = renderWidget(widget);
    EXPECT_EQ(image.size(), QSize(40, 30));
    // Half of the 40x30 hint in each direction is painted: 20x15.
    EXPECT_EQ(inkBox(image), QRect(0, 0, 20, 15));
}

TEST(ScreenshotsTests, AWidgetKeepsTheSizeItWasGivenAndScalesToDevicePixels) {
    SquareWidget widget;
    widget.resize(10, 8);
    const QImage image = renderWidget(widget, 2.0, QColor(Qt::white));
    EXPECT_EQ(image.size(), QSize(20, 16));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // In device pixels: half of 10x8 is 5x4, doubled by the scale to 10x8.
    EXPECT_EQ(inkBox(image, QColor(Qt::white)), QRect(0, 0, 10, 8));
    // The bottom right pixel of the 20x16 image lies outside the square and keeps the background
    // asked for.
    EXPECT_TRUE(pixelNear(image, {19, 15}, Qt::white));
}

TEST(ScreenshotsTests, ChildrenAreLaidOutBeforeRendering) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    // Not deleted here: adding it to the layout makes it a child of the window, which deletes it.
    auto* child = new SquareWidget;
    layout->addWidget(child);
    const QImage image = renderWidget(window);
    // The child's hint of 40 plus a margin of 10 on either side.
    EXPECT_GE(image.width(), 60);
    EXPECT_EQ(child->geometry().topLeft(), QPoint(10, 10));
    // Matches only the child's own opaque green, so nothing else in the image counts as ink.
    const QRect ink = inkBox(image, [](QColor c) { return c.green() == 128 && c.alpha() == 255; });
    EXPECT_EQ(ink.topLeft(), QPoint(10, 10));
}

TEST(ScreenshotsTests, PicturesAreWrittenUnderTheFolderAndOnlyThere) {
    // The pid keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillmere-shots-" + std::to_string(::getpid()));
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);

    const auto path = saveScreenshot(image, folder, "Area/item");
    EXPECT_EQ(path, folder / "Area" / "item.png");
    const QImage read(QString::fromStdString(path.string()));
    EXPECT_EQ(read.size(), QSize(3, 2));
    EXPECT_TRUE(pixelNear(read, {2, 1}, Qt::red));

    // One name for each way out: empty, climbing at the start, climbing from within a folder, and
    // absolute.
    for (const char* name : {"", "../escape", "Area/../../escape", "/tmp/absolute"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(saveScreenshot(image, folder, name), std::runtime_error);
    }
    // The name is fine here; it is the null image that must be refused.
    EXPECT_THROW(saveScreenshot(QImage(), folder, "empty"), std::runtime_error);
    std::filesystem::remove_all(folder);
}

TEST(ScreenshotsTests, TheDefaultFolderIsTheBuildTreesOrTheOneAskedFor) {
    const char* before = std::getenv("QUILLMERE_SCREENSHOTS_DIR");
    ASSERT_EQ(before, nullptr) << "the test expects the build tree's folder";
    // Only the last part is compared, because the path before it depends on the build tree.
    EXPECT_EQ(screenshotDirectory().filename(), "screenshots");
    ::setenv("QUILLMERE_SCREENSHOTS_DIR", "/somewhere/else", 1);
    // The variable is read on every call, so a change takes effect within the running process.
    EXPECT_EQ(screenshotDirectory(), "/somewhere/else");
    ::unsetenv("QUILLMERE_SCREENSHOTS_DIR");
}

}  // namespace
}  // namespace quillmere::testing
