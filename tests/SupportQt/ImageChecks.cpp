/*
 * Measures rendered images pixel by pixel: where ink lies, how many pixels pass a test, and
 * whether one pixel has a given colour. The box and count functions limit the area to the image
 * and then share one pixel loop, while the simpler inkBox overloads only supply a test. Colour
 * comparisons go through colorsNear.
 */
#include "tests/SupportQt/ImageChecks.h"

#include <cstdlib>


namespace quillmere::testing {
namespace {

// An area wholly outside the image becomes an empty rectangle, not the whole image, so the loop
// visits nothing.
QRect clampedArea(const QImage& image, QRect area) {
    return area.isEmpty() ? image.rect() : area.intersected(image.rect());
}

template <class Visit>
void forEachPixel(const QImage& source, QRect area, Visit visit) {
    // Converted once, so that each pixel reads as a plain QRgb with unpremultiplied channels,
    // whatever the source format.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty
    // rectangle has them before top() and left().
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            visit(x, y, QColor::fromRgba(line[x]));
        }
    }
}

}  // namespace

// Both go to RGB first, so colours given in another model compare by the same channels. With
// tolerance 8, a red of 247 matches 255 and 246 does not.
bool colorsNear(const QColor& a, const QColor& b, int tolerance) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    return std::abs(x.red() - y.red()) <= tolerance && std::abs(x.green() - y.green()) <= tolerance &&
           std::abs(x.blue() - y.blue()) <= tolerance && std::abs(x.alpha() - y.alpha()) <= tolerance;
}

QRect inkBox(const QImage& image, const PixelTest& isInk, QRect area) {
    QRect box;
    forEachPixel(image, clampedArea(image, area), [&](int x, int y, const QColor& color) {
        if (isInk(color)) {
            // Uniting with a null rectangle gives the other one, so the first ink pixel starts the
            // box.
            box |= QRect(x, y, 1, 1);
        }
    });
    return box;
}

QRect inkBox(const QImage& image, QRect area) {
    return inkBox(image, [](const QColor& color) { return color.alpha() > 0; }, area);
}

QRect inkBox(const QImage& image, const QColor& background, int tolerance, QRect area) {
    return inkBox(
        image, [&](const QColor& color) { return !colorsNear(color, background, tolerance); }, area);
}

int countPixels(const QImage& image, const PixelTest& test, QRect area) {
    int count = 0;
    forEachPixel(image, clampedArea(image, area), [&](int, int, const QColor& color) {
        count += test(color) ? 1 : 0;
    });
    return count;
}

::testing::AssertionResult pixelNear(const QImage& image, QPoint at, const QColor& expected,
                                     int tolerance) {
    // Checked before the read, as there is no pixel to compare outside; the message then gives the
    // image's size.
    if (!image.rect().contains(at)) {
        return ::testing::AssertionFailure()
               << "pixel " << ::testing::PrintToString(at) << " lies outside the image "
               << ::testing::PrintToString(image.size());
    }
    const QColor actual = image.pixelColor(at);
    if (colorsNear(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel " << ::testing::PrintToString(at) << " is " << ::testing::PrintToString(actual)
           << ", expected " << ::testing::PrintToString(expected) << " within " << tolerance;
}

}  // namespace quillmere::testing
