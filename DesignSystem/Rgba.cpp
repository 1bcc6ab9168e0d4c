/*
 * Tests, mixes and prints colours component by component.
 */
#include "DesignSystem/Rgba.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include <fmt/format.h>

namespace quillmere {

bool Rgba::isFinite() const {
    return std::isfinite(red) && std::isfinite(green) && std::isfinite(blue) &&
           std::isfinite(alpha);
}

Rgba Rgba::blended(const Rgba& target, double fraction) const {
    // The fraction is not clamped: 0.25 from 0.2 to 0.6 gives 0.3, while 1.5 goes past the target
    // to 0.8.
    const auto mix = [fraction](double from, double to) { return from + (to - from) * fraction; };
    return Rgba{mix(red, target.red), mix(green, target.green), mix(blue, target.blue),
                mix(alpha, target.alpha)};
}

std::string Rgba::hexText() const {
    const auto byte = [](double c) {
        // Clamping would let NaN through to lround, so a component that is not finite prints as
        // 00.
        if (!std::isfinite(c)) {
            return 0L;
        }
        return std::lround(std::clamp(c, 0.0, 1.0) * 255.0);
    };
    std::string text = fmt::format("#{:02X}{:02X}{:02X}", byte(red), byte(green), byte(blue));
    // Compares the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) counts as opaque.
    if (byte(alpha) != 255) {
        text += fmt::format("{:02X}", byte(alpha));
    }
    return text;
}

void PrintTo(const Rgba& color, std::ostream* out) {
    *out << fmt::format("{} ({:.4f}, {:.4f}, {:.4f}, {:.4f})", color.hexText(), color.red,
                        color.green, color.blue, color.alpha);
}

}  // namespace quillmere
