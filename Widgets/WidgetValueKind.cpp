/*
 * Maps each widget kind to its raw text, title, theme metric and trend series, with one switch per
 * property. Parsing and the step from a picked metric both go through the raw text, so the
 * spellings in `rawValue` decide what those two lookups find. Nothing here keeps state.
 */
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

std::string_view rawValue(WidgetValueKind kind) {
    switch (kind) {
        case WidgetValueKind::cpu:
            return "cpu";
        case WidgetValueKind::memory:
            return "memory";
        case WidgetValueKind::network:
            return "network";
        case WidgetValueKind::power:
            return "power";
        case WidgetValueKind::battery:
            return "battery";
    }
    // Reached only by a value outside the five enumerators, such as a cast integer; without a
    // return here the function would run off its end, which is undefined behaviour.
    return "cpu";
}

std::optional<WidgetValueKind> parseWidgetValueKind(std::string_view raw) {
    // The match is exact, so "cpu" parses and "CPU" does not; a kind absent from
    // `allWidgetValueKinds` would never be found.
    for (auto kind : allWidgetValueKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view title(WidgetValueKind kind) {
    switch (kind) {
        case WidgetValueKind::cpu:
            return "CPU";
        case WidgetValueKind::memory:
            return "Memory";
        case WidgetValueKind::network:
            return "Network";
        case WidgetValueKind::power:
            return "Power";
        case WidgetValueKind::battery:
            return "Battery";
    }
    return "CPU";
}

Theme::Metric themeMetric(WidgetValueKind kind) {
    switch (kind) {
        case WidgetValueKind::cpu:
            return Theme::Metric::cpu;
        case WidgetValueKind::memory:
            return Theme::Metric::memory;
        case WidgetValueKind::network:
            return Theme::Metric::network;
        case WidgetValueKind::power:
        case WidgetValueKind::battery:
            return Theme::Metric::power;
    }
    return Theme::Metric::cpu;
}

WidgetValueKind valueKind(WidgetMetric metric) {
    // Goes by text, not by enumerator number, so the two enums may differ in order; a metric whose
    // text no kind shares becomes cpu.
    return parseWidgetValueKind(rawValue(metric)).value_or(WidgetValueKind::cpu);
}

std::optional<WidgetTrendSeries> trendSeries(const std::optional<WidgetTrends>& trends,
                                             WidgetValueKind kind) {
    if (!trends) {
        return std::nullopt;
    }
    switch (kind) {
        case WidgetValueKind::cpu:
            return trends->cpu;
        case WidgetValueKind::memory:
            return trends->memory;
        case WidgetValueKind::network:
            return trends->network;
        case WidgetValueKind::power:
            return trends->power;
        case WidgetValueKind::battery:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quillmere
