/*
 * Measures contrast by turning each colour's encoded channels into linear light, weighting them
 * into one luminance and comparing two of those. The adjustment computes the backgrounds'
 * luminances once, picks black or white as its target from their mean, then tests ever stronger
 * blends until one is readable on all of them. No state is kept between calls.
 */
#include "DesignSystem/ColorContrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmere {

namespace {

double linearised(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double ratioOfLuminances(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr double blendStep = 0.08;
constexpr int lastStep = 10;

}  // namespace

double relativeLuminance(const Rgba& color) {
    return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) +
           0.0722 * linearised(color.blue);
}

double contrastRatio(const Rgba& a, const Rgba& b) {
    return ratioOfLuminances(relativeLuminance(a), relativeLuminance(b));
}

Rgba contrastAdjusted(const Rgba& color, std::span<const Rgba> backgrounds,
                      double minimumContrast) {
    if (!color.isFinite()) {
        return color;
    }
    std::vector<double> luminances;
    luminances.reserve(backgrounds.size());
    for (const Rgba& background : backgrounds) {
        if (background.isFinite()) {
            luminances.push_back(relativeLuminance(background));
        }
    }
    // This also keeps the mean below from dividing by zero.
    if (luminances.empty()) {
        return color;
    }
    double sum = 0;
    for (double l : luminances) {
        sum += l;
    }
    // The mean decides one direction for all backgrounds: luminances 0 and 0.3 average 0.15, so
    // the blend goes towards white.
    const bool darkBackgrounds = sum / static_cast<double>(luminances.size()) < 0.2;
    const Rgba target = darkBackgrounds ? Rgba::white() : Rgba::black();

    Rgba candidate = color;
    // Step 1 tests the colour itself and step 10 the 0.72 blend; if that fails too, 10 * 0.08 =
    // 0.8 is returned untested.
    for (int step = 1;; ++step) {
        const double l = relativeLuminance(candidate);
        const bool enough = std::all_of(luminances.begin(), luminances.end(), [&](double b) {
            return ratioOfLuminances(l, b) >= minimumContrast;
        });
        if (enough) {
            return candidate;
        }
        const Rgba blend = color.blended(target, step * blendStep);
        if (step == lastStep) {
            return blend;
        }
        candidate = blend;
    }
}

}  // namespace quillmere
