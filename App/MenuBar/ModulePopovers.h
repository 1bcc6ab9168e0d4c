#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/PopoverSpec.h"
#include "DesignSystem/ChartPalette.h"
#include "Providers/CPUTopology.h"
#include "Providers/NetworkRates.h"

namespace quillmere {

class BatteryModel;
class CPUModel;
class MemoryModel;
class NetworkModel;
class ProcessesModel;

// What the module popovers show, read from their models at the moment of
// the call. Every popover has a one-minute chart over its model's feed, no
// threshold lines and the model's revision.
namespace CPUPopover {
PopoverSpec spec(const CPUModel& model, ProcessesModel& processes,
                 const std::optional<CPUTopology>& topology, Theme::ChartPalette palette);
}

namespace MemoryPopover {
PopoverSpec spec(const MemoryModel& model, ProcessesModel& processes, Theme::ChartPalette palette);
}

namespace NetworkPopover {
// The list's line when the machine has no interface to show.
inline constexpr const char* noActiveInterfacesText = "No active interfaces";
// At most three interfaces: the busiest, then idle physical and
// peer-to-peer ones by name; a tunnel reads "VPN (utun3)", others their
// display name when the table holds one.
std::vector<PopoverSpec::ListRow> interfaceRows(
    const std::optional<NetworkRates>& rates,
    const std::map<std::string, std::string>& displayNames = {});
PopoverSpec spec(const NetworkModel& model, Theme::ChartPalette palette,
                 const std::map<std::string, std::string>& displayNames = {});
}  // namespace NetworkPopover

namespace BatteryPopover {
PopoverSpec spec(const BatteryModel& model, ProcessesModel& processes, Theme::ChartPalette palette);
}

}  // namespace quillmere
