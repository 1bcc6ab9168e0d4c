#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The value a user picks for a metric widget: the widget's one setting.
enum class WidgetMetric : std::uint8_t { cpu, memory, network, power, battery };

inline constexpr std::array<WidgetMetric, 5> allWidgetMetrics{
    WidgetMetric::cpu, WidgetMetric::memory, WidgetMetric::network, WidgetMetric::power,
    WidgetMetric::battery};

// "cpu", "memory", "network", "power", "battery".
std::string_view rawValue(WidgetMetric metric);

// Exactly one of the raw values; anything else is absent.
std::optional<WidgetMetric> parseWidgetMetric(std::string_view raw);

// "CPU", "Memory", "Network", "Power", "Battery".
std::string_view displayName(WidgetMetric metric);

// What the metric picker calls the type of the choice.
inline constexpr std::string_view widgetMetricTypeDisplayName = "Metric";

// The picker that edits a placed metric widget: one parameter, the metric,
// offered in `allWidgetMetrics` order; a widget without a stored choice
// shows `defaultMetric`.
struct SelectMetricIntent {
    static constexpr std::string_view title = "Choose Metric";
    static constexpr std::string_view parameterTitle = "Metric";
    static constexpr WidgetMetric defaultMetric = WidgetMetric::cpu;

    std::optional<WidgetMetric> metric;

    // The stored choice, or the default when there is none.
    WidgetMetric resolvedMetric() const { return metric.value_or(defaultMetric); }
};

}  // namespace quillmere
