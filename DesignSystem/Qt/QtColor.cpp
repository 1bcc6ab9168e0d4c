/*
 * Converts colours for painting; the overloads that take a dynamic colour resolve it and end in
 * the Rgba one.
 */
#include "DesignSystem/Qt/QtColor.h"

#include <algorithm>
#include <cmath>

#include "DesignSystem/Qt/ApplicationAppearance.h"

namespace quillmere {

QColor toQColor(const Rgba& color) {
    // Tested before the clamp, since std::clamp hands a NaN back unchanged. A finite channel of
    // 1.2 becomes 1.
    if (!color.isFinite()) {
        return QColor(Qt::transparent);
    }
    const auto unit = [](double c) { return std::clamp(c, 0.0, 1.0); };
    return QColor::fromRgbF(
        static_cast<float>(unit(color.red)), static_cast<float>(unit(color.green)),
        static_cast<float>(unit(color.blue)), static_cast<float>(unit(color.alpha)));
}

QColor toQColor(const DynamicColor& color, const Appearance& appearance) {
    return toQColor(color.resolve(appearance));
}

QColor toQColor(const DynamicColor& color) {
    return toQColor(color, ApplicationAppearance::current());
}

}  // namespace quillmere
