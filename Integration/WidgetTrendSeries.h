#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere {

// A short history for a widget sparkline: one byte per sample, oldest first,
// each the sample as a fraction of `maximum` in 255ths.
struct WidgetTrendSeries {
    std::vector<std::uint8_t> levels;
    double maximum = 1;  // what level 255 stands for; above zero when built by make()

    // A series from raw samples, keeping the newest 60. Without a finite
    // maximum the largest finite sample is the scale. Nothing for fewer than
    // two samples.
    static std::optional<WidgetTrendSeries> make(std::span<const double> values,
                                                 std::optional<double> maximum);

    // Each level divided by 255, oldest first.
    std::vector<double> fractions() const;

    friend bool operator==(const WidgetTrendSeries&, const WidgetTrendSeries&) = default;
};

}  // namespace quillmere
