#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "DesignSystem/ThemeMetric.h"
#include "Integration/WidgetTrends.h"
#include "Widgets/WidgetMetric.h"

namespace quillmere {

// The values a widget can show. The raw values are those of WidgetMetric.
enum class WidgetValueKind : std::uint8_t { cpu, memory, network, power, battery };

inline constexpr std::array<WidgetValueKind, 5> allWidgetValueKinds{
    WidgetValueKind::cpu, WidgetValueKind::memory, WidgetValueKind::network, WidgetValueKind::power,
    WidgetValueKind::battery};

std::string_view rawValue(WidgetValueKind kind);
std::optional<WidgetValueKind> parseWidgetValueKind(std::string_view raw);

// "CPU", "Memory", "Network", "Power", "Battery".
std::string_view title(WidgetValueKind kind);

// The metric whose symbol and hue the kind borrows; the battery has none of
// its own and shows as power.
Theme::Metric themeMetric(WidgetValueKind kind);

// The kind of the same raw value as the picked metric.
WidgetValueKind valueKind(WidgetMetric metric);

// The kind's sparkline series in the trends: nothing when the trends lack it,
// and always nothing for the battery, which has no trend.
std::optional<WidgetTrendSeries> trendSeries(const std::optional<WidgetTrends>& trends,
                                             WidgetValueKind kind);

}  // namespace quillmere
