#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Widgets/QuillmereWidgets.h"
#include "Widgets/WidgetMetric.h"

namespace quillmere {

// One widget the user placed on the desktop.
struct WidgetPlacement {
    std::string id;
    std::string kind;  // QuillmereWidgets::metricKind or overviewKind
    WidgetFamily family = WidgetFamily::small;
    std::optional<WidgetMetric> metric;  // metric widgets only; absent shows CPU
    std::optional<int> x;                // where the user left it, when known
    std::optional<int> y;
    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;
};

// The names the app and the widget program share: the placement file in the
// app-group folder, by which the app learns whether any widget is placed,
// and the signal by which the app asks every widget to read its file again.
struct WidgetBus {
    static constexpr std::string_view appService = "com.kestrova.quillmere";
    static constexpr std::string_view path = "/com/kestrova/quillmere/Widgets";
    static constexpr std::string_view interface = "com.kestrova.quillmere.Widgets";
    static constexpr std::string_view reloadSignal = "ReloadAllTimelines";
};

// The placement file, `{"placements":[{"id","kind","family","metric"}]}`,
// kept current by the widget program and only read by the app. It is written
// whole through a temporary file and a rename (0600, folder 0700), so a
// reader never sees half a file and a link planted in its place is replaced,
// not followed. When the last widget goes the file stays with an empty list.
struct WidgetPlacementFile {
    static constexpr std::string_view fileName = "widget-placements.json";
    static constexpr std::size_t maximumFileLength = 64 * 1024;

    std::filesystem::path url;

    explicit WidgetPlacementFile(const std::filesystem::path& directory);

    // The file in the app-group folder; nothing when there is no folder.
    static std::optional<WidgetPlacementFile> shared();

    // Whether any widget is placed: no for a missing file or an empty list,
    // yes when a placement of a known kind is listed, and nothing (unknown)
    // for anything else: a link, not a regular file, too long, bad JSON,
    // unreadable, or only kinds we do not know.
    std::optional<bool> hasWidgets() const noexcept;

    // The placements this program can show (a known kind in a family it
    // supports); others are left out. Nothing when the file cannot be read
    // or decoded; an empty list when it does not exist.
    std::optional<std::vector<WidgetPlacement>> read() const noexcept;

    // Replaces the file. Throws std::system_error when a step fails; the old
    // file is then left as it was.
    void write(const std::vector<WidgetPlacement>& placements) const;

    static std::string encode(const std::vector<WidgetPlacement>& placements);
};

}  // namespace quillmere
