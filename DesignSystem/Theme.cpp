#include "DesignSystem/Theme.h"

#include <cmath>

namespace quillmere::Theme::MenuBar {

double glyphSlot(double measured, double pointSize) {
    const double narrow = std::ceil(pointSize + glyphSlotExtra);
    // A width that is no number measured nothing; it must not reach the
    // integer size of an image.
    if (!std::isfinite(measured) || measured <= narrow) {
        return narrow;
    }
    const double wide = std::ceil(pointSize + wideGlyphSlotExtra);
    if (measured <= wide) {
        return wide;
    }
    return std::ceil(measured);
}

}  // namespace quillmere::Theme::MenuBar
