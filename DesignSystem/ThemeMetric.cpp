/*
 * Looks up a metric's symbol and hue in one constant table indexed by its enum value.
 */
#include "DesignSystem/ThemeMetric.h"

namespace quillmere::Theme {

namespace {

struct MetricFacts {
    std::string_view symbol;
    // Names a field of SystemColors, not a colour, so one row serves every appearance.
    Rgba SystemColors::*hue;
};

// Rows must follow Metric's order: sensors is 5 and reads the sixth, brown.
constexpr std::array<MetricFacts, 7> facts{{
    {"cpu", &SystemColors::blue},
    {"cube.transparent", &SystemColors::indigo},
    {"memorychip", &SystemColors::purple},
    {"network", &SystemColors::teal},
    {"battery.100percent", &SystemColors::green},
    {"thermometer.medium", &SystemColors::brown},
    {"internaldrive", &SystemColors::cyan},
}};

const MetricFacts& factsOf(Metric metric) {
    return facts[static_cast<std::size_t>(metric)];
}

}  // namespace

std::string_view symbolName(Metric metric) {
    return factsOf(metric).symbol;
}

DynamicColor nsColor(Metric metric) {
    return DynamicColor::system(factsOf(metric).hue);
}

DynamicColor color(Metric metric) {
    return nsColor(metric);
}

}  // namespace quillmere::Theme
