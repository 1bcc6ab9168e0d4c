#pragma once

#include "App/Models/PopoverSpec.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class ProcessesModel;
class SensorsModuleModel;

// The sensors item's popover: the hottest temperature and where it comes
// from, the thermal alert as the badge (normal without one, so the badge
// always shows), a minute of the headline temperature on a fixed 110 °C
// scale, the temperature, fan and thermal-state blocks two to a row, and the
// processes using the most CPU.
namespace SensorsPopover {

inline constexpr float chartMaximum = 110;  // degrees Celsius at the chart's top

PopoverSpec spec(const SensorsModuleModel& model, ProcessesModel& processes,
                 Theme::ChartPalette palette);

}  // namespace SensorsPopover

}  // namespace quillmere
