/*
 * Holds the fixed table of widgets on offer and the name and size of each family. The command
 * line, the renderer and lookups by kind all draw on these, so a new family or widget has to be
 * added here consistently.
 */
#include "Widgets/QuillmereWidgets.h"

#include <algorithm>

namespace quillmere {
namespace {

// The table below keeps spans into these arrays, so they need static lifetime. The first family
// listed is what `--render` uses when none is given.
constexpr std::array<WidgetFamily, 1> metricFamilies{WidgetFamily::small};
constexpr std::array<WidgetFamily, 2> overviewFamilies{WidgetFamily::medium, WidgetFamily::large};

// The order matters beyond the gallery: RenderOptions::parse takes index 0 for metric and 1 for
// overview.
const std::array<WidgetConfiguration, 2> configurations{{
    {WidgetConfiguration::Widget::metric, QuillmereWidgets::metricKind, "Quillmere Metric",
     "One of your computer's values and its last hour, from Quillmere.", metricFamilies, true},
    {WidgetConfiguration::Widget::overview, QuillmereWidgets::overviewKind, "Quillmere Overview",
     "CPU, memory, power, network, and thermal state over the last hour, from Quillmere.",
     overviewFamilies, false},
}};

}  // namespace

std::string_view rawValue(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::small:
            return "small";
        case WidgetFamily::medium:
            return "medium";
        case WidgetFamily::large:
            return "large";
    }
    // Reached only by a value outside the enumeration.
    return "small";
}

// Compares against rawValue, so both directions share one spelling. The match is exact: "Small"
// gives nothing.
std::optional<WidgetFamily> parseWidgetFamily(std::string_view raw) {
    for (auto family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        if (rawValue(family) == raw) {
            return family;
        }
    }
    return std::nullopt;
}

WidgetSize widgetSize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::small:
            return {170, 170};
        case WidgetFamily::medium:
            return {364, 170};
        case WidgetFamily::large:
            return {364, 382};
    }
    return {170, 170};
}

bool WidgetConfiguration::supports(WidgetFamily family) const {
    return std::find(supportedFamilies.begin(), supportedFamilies.end(), family) !=
           supportedFamilies.end();
}

std::span<const WidgetConfiguration> QuillmereWidgets::widgets() {
    return configurations;
}

// The pointer leads into the static table; it stays valid for the whole run and is not the
// caller's to free.
const WidgetConfiguration* QuillmereWidgets::configuration(std::string_view kind) {
    for (const auto& configuration : configurations) {
        if (configuration.kind == kind) {
            return &configuration;
        }
    }
    return nullptr;
}

}  // namespace quillmere
