#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Integration/WidgetSnapshotFile.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Widgets/WidgetMetric.h"
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

// One moment of the overview widget's timeline: what to draw from `date`
// (Unix seconds) on. No file means no readable data.
struct SnapshotEntry {
    double date = 0;
    std::optional<WidgetSnapshotFile> file;
    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// One moment of a metric widget's timeline, with the kind it shows.
struct MetricEntry {
    double date = 0;
    std::optional<WidgetSnapshotFile> file;
    WidgetValueKind kind = WidgetValueKind::cpu;
    friend bool operator==(const MetricEntry&, const MetricEntry&) = default;
};

// The entries for the file as it is now: one dated `now`, and while the file
// is not yet stale a second one a second after it turns stale, so that the
// widget redraws as stale even when the app stops writing. Nothing else
// reloads a timeline but the app's reload signal.
std::vector<SnapshotEntry> timelineEntries(double now,
                                           const std::optional<WidgetSnapshotFile>& file);

// The same, reading the file from the store (nothing when there is no store
// or no readable file).
std::vector<SnapshotEntry> timelineEntries(double now,
                                           const std::optional<WidgetSnapshotStore>& store);

// The moment a file of that age turns stale, plus one second.
double staleDate(const WidgetSnapshotFile& file);

// The sample shown by placeholders and by the Add Widget gallery: made once,
// on first use (its `writtenAt` is that moment), then shared by every thread.
const WidgetSnapshotFile& previewFile();
const WidgetTrends& previewTrends();
// The sample as this machine can show it: power (with its trend) and the
// thermal state only where the machine's own file carries them, so that no
// preview shows a figure the machine cannot give; without a file, only what
// every machine has. The widget shows its placeholder for what is left out.
WidgetSnapshotFile previewFile(const std::optional<WidgetSnapshotFile>& machine);
// Why the sample leaves power or the thermal state out, said beside the
// previews so their "–" does not read as a fault; nothing when it leaves
// nothing out.
std::optional<std::string> previewOmissionNote(const std::optional<WidgetSnapshotFile>& machine);

// What a request is for: a placed widget or the gallery's preview.
struct WidgetContext {
    bool isPreview = false;
};

// Serves the overview widget.
struct OverviewProvider {
    static SnapshotEntry placeholder(double now, const std::optional<WidgetSnapshotStore>& store);
    static SnapshotEntry snapshot(const WidgetContext& context, double now,
                                  const std::optional<WidgetSnapshotStore>& store);
    static std::vector<SnapshotEntry> timeline(double now,
                                               const std::optional<WidgetSnapshotStore>& store);
};

// Serves the metric widget, with the kind its picked metric names.
struct MetricProvider {
    static MetricEntry placeholder(double now, const std::optional<WidgetSnapshotStore>& store);
    static MetricEntry snapshot(const SelectMetricIntent& configuration,
                                const WidgetContext& context, double now,
                                const std::optional<WidgetSnapshotStore>& store);
    static std::vector<MetricEntry> timeline(const SelectMetricIntent& configuration, double now,
                                             const std::optional<WidgetSnapshotStore>& store);
};

}  // namespace quillmere
