#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quillmere {

// The identity of one recorded series. A value is stored as the integer
// round(value / scale) and read back as that integer times the scale. The
// database knows a series by (metric, field, label) alone: keys that differ
// only in unit or scale share one stored series, which keeps the unit and
// scale of the first key written.
struct SeriesKey {
    std::string metric;
    std::string field;
    std::string label;
    std::string unit;
    double scale = 1;

    friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::SeriesKey> {
    std::size_t operator()(const quillmere::SeriesKey& key) const noexcept {
        std::size_t seed = 0;
        const auto mix = [&seed](std::size_t h) {
            seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<std::string>{}(key.metric));
        mix(std::hash<std::string>{}(key.field));
        mix(std::hash<std::string>{}(key.label));
        mix(std::hash<std::string>{}(key.unit));
        // +0 and -0 are equal keys, so they must hash alike.
        mix(std::hash<double>{}(key.scale == 0 ? 0.0 : key.scale));
        return seed;
    }
};
