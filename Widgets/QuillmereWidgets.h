#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere {

// The sizes a desktop widget comes in.
enum class WidgetFamily : std::uint8_t { small, medium, large };

// "small", "medium", "large".
std::string_view rawValue(WidgetFamily family);
std::optional<WidgetFamily> parseWidgetFamily(std::string_view raw);

// The logical size of a widget of the family, in points.
struct WidgetSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const WidgetSize&, const WidgetSize&) = default;
};
WidgetSize widgetSize(WidgetFamily family);

// One widget the program offers: how the desktop stores placed widgets of it
// (`kind`), what the Add Widget gallery says about it, and where it fits.
struct WidgetConfiguration {
    enum class Widget : std::uint8_t { metric, overview };

    Widget widget;
    std::string_view kind;
    std::string_view displayName;
    std::string_view description;
    std::span<const WidgetFamily> supportedFamilies;
    bool isConfigurable;  // the metric picker edits it

    bool supports(WidgetFamily family) const;
};

// The widget bundle: the metric widget first, then the overview widget, the
// order the gallery offers them in.
struct QuillmereWidgets {
    static constexpr std::string_view metricKind = "com.kestrova.quillmere.metric";
    static constexpr std::string_view overviewKind = "com.kestrova.quillmere.overview";

    static std::span<const WidgetConfiguration> widgets();

    // The configuration placed under `kind`; nothing for a kind we do not know.
    static const WidgetConfiguration* configuration(std::string_view kind);
};

}  // namespace quillmere
