#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// A tray's saved list of the items it knows, by their Id, in the order it
// shows them (xfce4-panel's `known-items`): the list with the Id `id` of ours
// added at its place among ours, so that the tray shows it there and not
// where it puts items new to it (first). `ranked` is every Id of ours, left
// to right; `id` is one of them. None when the list holds `id` already: an
// Id there is never moved, nor any other program's.
//
// The place is right of the last of ours ranked before `id` that the list
// holds; with none of those, left of the first of ours ranked after it; with
// none of ours at all, first, where the tray would have put it.
std::optional<std::vector<std::string>> withItemPlaced(const std::vector<std::string>& list,
                                                       const std::vector<std::string>& ranked,
                                                       const std::string& id);

// The list to write back when a tray's saved list may have lost Ids to a
// write of another program's that crossed ours (the tray saves the whole
// list, as we do): `list` as it stands now, with each Id of `lost` it does
// not hold put back first, in their order (where the tray puts an item new
// to it), and our `id` at its place among ours (withItemPlaced). None when
// nothing is missing.
std::optional<std::vector<std::string>> withLostItemsPutBack(const std::vector<std::string>& list,
                                                             const std::vector<std::string>& lost,
                                                             const std::vector<std::string>& ranked,
                                                             const std::string& id);

// The plugin number of xfce4-panel's tray plugin from the command line of
// the process that runs it: the panel starts each plugin as
// `wrapper-2.0 <module> <plugin number> <socket> <plugin name> ...`, and
// its tray is the plugin named "systray". None for any other process (a
// panel that runs its tray itself).
std::optional<int> xfceTrayPluginOf(const std::vector<std::string>& arguments);

}  // namespace quillmere
