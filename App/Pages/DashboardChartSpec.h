#pragma once

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class DesktopSession;

// The live chart of an overview tile (`detailed` false) or of a module page:
// CPU, memory, network and battery from their models' charts; insights,
// processes and cores the CPU's; disk its read and write rates; GPU, sensors
// and power their feeds' first histories. The series read the session's
// feed buffers in place, so the session must outlive the result.
ChartSpec chartSpec(DashboardModule module, const DesktopSession& session, bool detailed,
                    Theme::ChartPalette palette);

}  // namespace quillmere
