#pragma once

#include <cstddef>
#include <optional>

#include "Integration/WidgetTrendSeries.h"

namespace quillmere {

// Recent history for the widgets' sparklines, one series per value they draw.
struct WidgetTrends {
    static constexpr std::size_t capacity = 60;  // the most levels a series holds

    std::optional<WidgetTrendSeries> cpu;
    std::optional<WidgetTrendSeries> memory;
    std::optional<WidgetTrendSeries> network;
    std::optional<WidgetTrendSeries> power;

    bool isEmpty() const { return !cpu && !memory && !network && !power; }

    friend bool operator==(const WidgetTrends&, const WidgetTrends&) = default;
};

}  // namespace quillmere
