/*
 * Scales the newest readings of a metric's history to whole-number bar heights for a sparkline.
 */
#include "App/Models/SparklineLevels.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

std::vector<std::uint8_t> sparklineLevels(const MetricRingBuffer& history, float scale,
                                          double thickness) {
    const int n = history.count();
    // Written as a negated comparison so that a NaN scale is rejected too.
    if (n < 2 || !(scale > 0) || !std::isfinite(scale)) {
        return {};
    }
    // Thickness 22 gives 28, so half of scale draws 14; the 255 limit keeps levels within a byte.
    const float top = std::clamp(static_cast<float>((thickness - 8) * 2), 0.0f, 255.0f);
    const int k = std::min(n, sparklineSampleCount);
    std::vector<std::uint8_t> levels;
    levels.reserve(static_cast<std::size_t>(k));
    for (int i = n - k; i < n; ++i) {
        const float v = history.entry(i).value;
        if (!std::isfinite(v)) {
            levels.push_back(0);
            continue;
        }
        const float level = std::round(std::clamp(v / scale, 0.0f, 1.0f) * top);
        levels.push_back(static_cast<std::uint8_t>(level));
    }
    return levels;
}

}  // namespace quillmere
