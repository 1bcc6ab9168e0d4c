#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "DesignSystem/DynamicColor.h"

namespace quillmere::Theme {

// The measured areas that have a hue and a symbol of their own.
enum class Metric : std::uint8_t { cpu, gpu, memory, network, power, sensors, disk };

inline constexpr std::array<Metric, 7> allMetrics{Metric::cpu,     Metric::gpu,   Metric::memory,
                                                  Metric::network, Metric::power, Metric::sensors,
                                                  Metric::disk};

// The symbol image that stands for the metric ("cpu", "memorychip", ...).
std::string_view symbolName(Metric metric);

// The metric's base hue, a desktop colour.
DynamicColor nsColor(Metric metric);

// The hue as views draw it: the base hue, never adjusted for contrast. Charts
// that must stay readable take their colour from a chart palette instead.
DynamicColor color(Metric metric);

}  // namespace quillmere::Theme
