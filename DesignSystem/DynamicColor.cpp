/*
 * Builds colours as closures that hold only a recipe and compute the result at each resolve. An
 * adaptive colour wraps another one: it resolves its base for the appearance at hand, then adjusts
 * the result against that same appearance's backgrounds.
 */
#include "DesignSystem/DynamicColor.h"

#include <array>

#include "DesignSystem/ColorContrast.h"

namespace quillmere {

DynamicColor DynamicColor::fixed(const Rgba& color) {
    return DynamicColor([color](const Appearance&) { return color; });
}

DynamicColor DynamicColor::system(Rgba SystemColors::*role) {
    // Captures which table entry to read, not its value, so the result can differ between
    // appearances.
    return DynamicColor(
        [role](const Appearance& appearance) { return SystemColors::of(appearance).*role; });
}

DynamicColor adaptiveColor(DynamicColor base, double minimumContrast) {
    return DynamicColor([base = std::move(base), minimumContrast](const Appearance& appearance) {
        const SystemColors system = SystemColors::of(appearance);
        const std::array<Rgba, 2> backgrounds{system.windowBackground, system.controlBackground};
        return contrastAdjusted(base.resolve(appearance), backgrounds, minimumContrast);
    });
}

DynamicColor appearancePairColor(std::uint32_t light, std::uint32_t dark) {
    return DynamicColor([light, dark](const Appearance& appearance) {
        return Rgba::fromHex(appearance.isDark() ? dark : light);
    });
}

}  // namespace quillmere
