#pragma once

#include <span>

#include "DesignSystem/Rgba.h"

namespace quillmere {

// The arithmetic that keeps coloured lines and symbols readable on the
// window and card backgrounds of either appearance.

// The relative luminance of an sRGB colour (0 black, 1 white); alpha plays
// no part.
double relativeLuminance(const Rgba& color);

// (lighter + 0.05) / (darker + 0.05): 1 for equal luminance, 21 for black
// on white.
double contrastRatio(const Rgba& a, const Rgba& b);

// `color`, or the first of its blends towards black (on light backgrounds)
// or white (on dark ones) in steps of 0.08 that reaches `minimumContrast`
// against every background. Each blend starts again from `color`, so steps
// never compound; after nine failed steps the 0.8 blend is returned as it
// is. A colour that is no number comes back unchanged; backgrounds that are
// no number are left out, and with none left the colour comes back.
Rgba contrastAdjusted(const Rgba& color, std::span<const Rgba> backgrounds, double minimumContrast);

}  // namespace quillmere
