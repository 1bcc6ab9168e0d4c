#pragma once

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Models/ModuleModels.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

// The live chart of a module, over its feed's histories: CPU (total, and
// with `detailed` user and system beside it), memory (used share labelled in
// bytes of the current total), network (download and dashed upload),
// battery (charge), and for every other module the hottest temperature.
// No thresholds; the series read the feeds' buffers in place, so the models
// must outlive the returned ChartSpec.
ChartSpec modelChartSpec(DashboardModule module, const ModuleModels& models,
                         const MemoryPageState& memory, bool detailed, Theme::ChartPalette palette);

}  // namespace quillmere
