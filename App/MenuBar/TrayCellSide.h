#pragma once

#include <map>
#include <optional>
#include <string>

namespace quillmere {

// xfce4-panel draws an item's largest picture scaled to the side of its
// tray's cells, the tray plugin's `icon-size`: an item whose pictures are
// drawn for that side shows what suits the cell (its symbol in a small one).
//
// The side from the panel's settings below "/plugins" (xfconf's channel
// "xfce4-panel"; each property's path, and its value as text): the
// `icon-size` of the lowest-numbered tray plugin ("/plugins/plugin-N" is
// "systray") that sets one from `smallestTrayCell` to `largestTrayCell`
// pixels; none where no tray plugin does.
std::optional<int> xfceTrayCellSide(const std::map<std::string, std::string>& properties);

inline constexpr int smallestTrayCell = 8;
inline constexpr int largestTrayCell = 256;

}  // namespace quillmere
