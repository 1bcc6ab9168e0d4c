/*
 * Checks the ink boxes, pixel counts and colour comparison on one small drawn image whose pixels
 * are all known. The first test runs a table of boxes through the inkBox overloads, with areas
 * that lie inside, partly outside and wholly outside the image. The second covers single pixels,
 * the failure messages and the counts.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/SupportQt/ImageChecks.h"

namespace quillmere::testing {
namespace {

// A 20x10 clear image with a red 3x2 block at (4, 5) and one half-transparent
// blue pixel at (15, 1).
QImage fixture() {
    // A premultiplied format, so the half-transparent pixel shows whether colours are
    // unpremultiplied before they are compared.
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(4, 5, 3, 2), QColor(255, 0, 0));
    // Painting ends before the image is written to directly.
    painter.end();
    image.setPixelColor(15, 1, QColor(0, 0, 255, 128));
    return image;
}

TEST(ImageChecksTests, InkBoxesFindTheDrawnPixels) {
    const QImage image = fixture();
    const QRect opaqueRed(4, 5, 3, 2);
    struct Case {
        const char* name;
        QRect box;
        QRect expected;
    };
    // The red block covers x 4 to 6 and y 5 to 6; with the blue pixel at (15, 1) the joint box
    // runs from (4, 1) to (15, 6). In the background case the blue pixel is the only one that
    // matches the background, so the clear pixels around it count as ink and the box is the whole
    // area.
    const Case cases[] = {
        {"anything not clear", inkBox(image), QRect(QPoint(4, 1), QPoint(15, 6))},
        {"within an area", inkBox(image, QRect(0, 0, 10, 10)), opaqueRed},
        {"an area partly outside the image", inkBox(image, QRect(10, -5, 50, 50)),
         QRect(15, 1, 1, 1)},
        {"by a test", inkBox(image, [](QColor c) { return c.red() > 200; }), opaqueRed},
        {"differing from a background, alpha and all",
         inkBox(image, QColor(0, 0, 255, 128), 8, QRect(10, 0, 10, 10)),
         QRect(QPoint(10, 0), QPoint(19, 9))},
        {"nothing matches", inkBox(image, [](QColor c) { return c.green() > 0; }), QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box, c.expected);
    }
    // The image is never filled, which does not matter here: the area lies outside it, so no pixel
    // is read.
    EXPECT_TRUE(inkBox(QImage(4, 4, QImage::Format_ARGB32), QRect(10, 10, 2, 2)).isEmpty());
}

TEST(ImageChecksTests, PixelsAreComparedUnpremultipliedWithinATolerance) {
    const QImage image = fixture();
    EXPECT_TRUE(pixelNear(image, {4, 5}, QColor(255, 0, 0)));
    EXPECT_TRUE(pixelNear(image, {15, 1}, QColor(0, 0, 255, 128), 2));
    // Same colour, but alpha 128 against 255 is far beyond the default tolerance.
    EXPECT_FALSE(pixelNear(image, {15, 1}, QColor(0, 0, 255)));
    EXPECT_FALSE(pixelNear(image, {0, 0}, QColor(255, 0, 0)));

    // The image is 20 wide, so x 20 is the first column past its edge.
    const auto outside = pixelNear(image, {20, 0}, QColor(255, 0, 0));
    EXPECT_FALSE(outside);
    EXPECT_NE(std::string(outside.message()).find("outside"), std::string::npos);
    const auto wrong = pixelNear(image, {4, 5}, QColor(0, 255, 0));
    // The message has to show the colour found, opaque red with its alpha first, and not just the
    // expected green.
    EXPECT_NE(std::string(wrong.message()).find("#ffff0000"), std::string::npos) << wrong.message();

    EXPECT_EQ(countPixels(image, [](QColor c) { return c.red() == 255; }), 6);
    // From x 5 on, two of the block's three columns remain, 2 x 2 pixels; the part of the area
    // past the right edge is cut off.
    EXPECT_EQ(countPixels(image, [](QColor c) { return c.red() == 255; }, QRect(5, 0, 20, 10)), 4);
}

}  // namespace
}  // namespace quillmere::testing
