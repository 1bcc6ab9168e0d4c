#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Pages/OverviewConfiguration.h"

namespace quillmere {

// What an overview tile does, apart from drawing: its texts, moves by drag,
// keyboard and menu, and the sentence a screen reader hears after a move.
namespace OverviewTileActions {

// The title of the section the tile opens; the battery section is called
// "Power" on a machine without a battery.
std::string sectionTitle(DashboardModule module, bool hasBattery);
// "Open CPU", "Open Battery & Power".
std::string openTitle(DashboardModule module, bool hasBattery);
// "Opens the CPU page".
std::string accessibilityHint(DashboardModule module, bool hasBattery);

// Runs `change`, then gives the announcement of where `module` now stands
// among the visible tiles; none when it is not visible afterwards.
std::optional<std::string> announcedMove(OverviewConfiguration& configuration,
                                         DashboardModule module,
                                         const std::function<void()>& change);

// Moves `module` onto its visible neighbour at `offset` (−1 or +1); false
// when there is none (nothing changes).
bool shift(OverviewConfiguration& configuration, DashboardModule module, int offset);

// A drop of `payload` (a module's raw value) on `target`'s tile: refused
// (none) when the payload names no module or names `target` itself;
// otherwise the dragged module takes the target's place and the result is
// the move's announcement (empty text when the moved tile is hidden).
std::optional<std::string> drop(OverviewConfiguration& configuration, DashboardModule target,
                                std::string_view payload);

}  // namespace OverviewTileActions

}  // namespace quillmere
