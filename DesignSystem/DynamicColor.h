#pragma once

#include <cstdint>
#include <functional>

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Rgba.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

// A colour that is decided only when it is drawn: resolved anew for the
// appearance of each paint, so views follow light and dark mode and
// increased contrast without rebuilding. Nothing is cached; resolving is a
// small computation and views should not build these in tight loops.
class DynamicColor {
public:
    using Provider = std::function<Rgba(const Appearance&)>;

    explicit DynamicColor(Provider provider) : provider_(std::move(provider)) {}

    // The same colour in every appearance.
    static DynamicColor fixed(const Rgba& color);
    // A named colour of the desktop table, such as &SystemColors::blue.
    static DynamicColor system(Rgba SystemColors::*role);

    Rgba resolve(const Appearance& appearance) const { return provider_(appearance); }

private:
    Provider provider_;
};

// `base` adjusted, for each appearance, to keep `minimumContrast` against
// that appearance's window and control backgrounds, in that order.
DynamicColor adaptiveColor(DynamicColor base, double minimumContrast);

// One 0xRRGGBB value for light appearances and one for dark, both opaque.
DynamicColor appearancePairColor(std::uint32_t light, std::uint32_t dark);

}  // namespace quillmere
