#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace quillmere {

// One colour as sRGB components from 0 to 1, with alpha. Every colour of
// the design system is resolved to one of these before it is drawn.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // An opaque colour from 8-bit components written as 0xRRGGBB.
    static constexpr Rgba fromHex(std::uint32_t rgb, double alpha = 1) {
        return Rgba{static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
                    static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
                    static_cast<double>(rgb & 0xFF) / 255.0, alpha};
    }
    static constexpr Rgba white(double alpha = 1) { return Rgba{1, 1, 1, alpha}; }
    static constexpr Rgba black(double alpha = 1) { return Rgba{0, 0, 0, alpha}; }

    // Every component is a finite number. Anything else is no colour that
    // can be measured or blended.
    bool isFinite() const;

    // This colour moved `fraction` of the way towards `target`, alpha
    // included: 0 gives this colour, 1 the target.
    Rgba blended(const Rgba& target, double fraction) const;

    // "#RRGGBB" or "#RRGGBBAA" (alpha shown only when not opaque), components
    // rounded to 8 bits: for logs and test failures.
    std::string hexText() const;

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

void PrintTo(const Rgba& color, std::ostream* out);

}  // namespace quillmere
