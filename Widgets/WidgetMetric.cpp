/*
 * Maps the pickable metrics to their stored and displayed names, and reads a stored name back by
 * comparing it with the raw value of each listed metric.
 */
#include "Widgets/WidgetMetric.h"

namespace quillmere {

std::string_view rawValue(WidgetMetric metric) {
    switch (metric) {
        case WidgetMetric::cpu:
            return "cpu";
        case WidgetMetric::memory:
            return "memory";
        case WidgetMetric::network:
            return "network";
        case WidgetMetric::power:
            return "power";
        case WidgetMetric::battery:
            return "battery";
    }
    // Reached only by a value outside the enumeration, which then reads as the default metric.
    return "cpu";
}

std::optional<WidgetMetric> parseWidgetMetric(std::string_view raw) {
    // Going through rawValue keeps both directions in step; a metric left out of allWidgetMetrics
    // would not parse.
    for (auto metric : allWidgetMetrics) {
        if (rawValue(metric) == raw) {
            return metric;
        }
    }
    return std::nullopt;
}

std::string_view displayName(WidgetMetric metric) {
    switch (metric) {
        case WidgetMetric::cpu:
            return "CPU";
        case WidgetMetric::memory:
            return "Memory";
        case WidgetMetric::network:
            return "Network";
        case WidgetMetric::power:
            return "Power";
        case WidgetMetric::battery:
            return "Battery";
    }
    return "CPU";
}

}  // namespace quillmere
