#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>

#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {

// Checks on rendered images. Coordinates are the image's pixels (device
// pixels: twice the logical ones in an image rendered at scale 2); colours
// are compared unpremultiplied.

using PixelTest = std::function<bool(QColor)>;

// Whether every channel, alpha included, differs by at most `tolerance`.
bool colorsNear(const QColor& a, const QColor& b, int tolerance = 8);

// The smallest rectangle holding every pixel `isInk` accepts, within `area`
// (the whole image when empty); an empty QRect when there is none.
QRect inkBox(const QImage& image, const PixelTest& isInk, QRect area = {});

// Ink as anything not fully transparent (images drawn on a clear background).
QRect inkBox(const QImage& image, QRect area = {});

// Ink as anything farther than `tolerance` from `background`.
QRect inkBox(const QImage& image, const QColor& background, int tolerance = 8, QRect area = {});

// How many pixels within `area` (the whole image when empty) `test` accepts.
int countPixels(const QImage& image, const PixelTest& test, QRect area = {});

// Asserts the colour of one pixel, naming both colours when it fails:
//   EXPECT_TRUE(pixelNear(image, {4, 10}, QColor(255, 204, 0)));
::testing::AssertionResult pixelNear(const QImage& image, QPoint at, const QColor& expected,
                                     int tolerance = 8);

}  // namespace quillmere::testing
