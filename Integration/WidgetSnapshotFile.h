#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Integration/MetricsSnapshot.h"
#include "Integration/WidgetTrends.h"

namespace quillmere {

// What the app hands to the widget program: a redacted snapshot, when it was
// written (wall-clock Unix seconds), the sparkline history and the chart
// palette's raw value (carried as given, never checked here).
struct WidgetSnapshotFile {
    MetricsSnapshot snapshot;
    double writtenAt = 0;
    std::optional<WidgetTrends> trends;
    std::optional<std::string> chartPalette;

    WidgetSnapshotFile() = default;

    // Stores the snapshot's redacted form, never the snapshot itself: the
    // file is readable by another program.
    WidgetSnapshotFile(const MetricsSnapshot& snapshot, double writtenAt,
                       std::optional<WidgetTrends> trends = std::nullopt,
                       std::optional<std::string> chartPalette = std::nullopt);

    friend bool operator==(const WidgetSnapshotFile&, const WidgetSnapshotFile&) = default;
};

nlohmann::json toJSON(const WidgetTrendSeries& series);
nlohmann::json toJSON(const WidgetTrends& trends);
nlohmann::json toJSON(const WidgetSnapshotFile& file);

void fromJSON(const nlohmann::json& value, WidgetTrendSeries& series);
void fromJSON(const nlohmann::json& value, WidgetTrends& trends);
void fromJSON(const nlohmann::json& value, WidgetSnapshotFile& file);

}  // namespace quillmere
