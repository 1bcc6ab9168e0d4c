/*
 * Judges a file's age against the store's limit and picks its chart palette, falling back to the
 * standard one.
 */
#include "Widgets/WidgetFreshness.h"

#include "Integration/WidgetSnapshotStore.h"

namespace quillmere {

WidgetFreshness WidgetFreshness::of(const std::optional<WidgetSnapshotFile>& file, double now) {
    if (!file) {
        return missing();
    }
    // With the limit at 5400, a file written at 1000 is still fresh at 6400 and stale at 6401.
    if (now - file->writtenAt > WidgetSnapshotStore::staleAfter) {
        return stale();
    }
    return fresh(file->writtenAt);
}

Theme::ChartPalette widgetPalette(const std::optional<WidgetSnapshotFile>& file) {
    if (!file || !file->chartPalette) {
        return Theme::ChartPalette::standard;
    }
    return Theme::parseChartPalette(*file->chartPalette).value_or(Theme::ChartPalette::standard);
}

}  // namespace quillmere
