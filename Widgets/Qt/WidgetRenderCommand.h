#pragma once

#include <optional>
#include <string>

#include "Integration/WidgetSnapshotStore.h"
#include "Widgets/RenderOptions.h"

namespace quillmere {

// `--render`: draws one widget from the store's file (or the sample with
// `--preview`) at the given moment and writes it as a PNG. A missing or
// unreadable file draws the no-data state. Returns 0, or 1 with `error` set
// when the PNG cannot be written.
int renderWidgetToFile(const RenderOptions& options,
                       const std::optional<WidgetSnapshotStore>& store, double wallClockNow,
                       std::string& error);

}  // namespace quillmere
