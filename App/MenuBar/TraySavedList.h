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

// The list with the Id `id` of ours, which it lacks, put back where it stood
// in `before`, an earlier state of the list, in whatever order the user left
// it: right of the nearest Id left of it there that the list holds; with
// none, left of the nearest of ours (`ranked`) right of it there that the
// list holds; else first, where the tray puts what is new to it.
std::vector<std::string> withItemRestored(const std::vector<std::string>& list,
                                          const std::vector<std::string>& before,
                                          const std::vector<std::string>& ranked,
                                          const std::string& id);

// The plugin number of xfce4-panel's tray plugin from the command line of
// the process that runs it: the panel starts each plugin as
// `wrapper-2.0 <module> <plugin number> <socket> <plugin name> ...`, and
// its tray is the plugin named "systray". None for any other process (a
// panel that runs its tray itself).
std::optional<int> xfceTrayPluginOf(const std::vector<std::string>& arguments);

}  // namespace quillmere
