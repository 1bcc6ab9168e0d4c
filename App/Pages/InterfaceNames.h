#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quillmere {

// The process-wide table from an interface's system name ("wlp3s0") to the
// name shown for it. Linux keeps no localized interface names, so a refresh
// leaves the table empty and every interface is shown under its system name;
// the network page and the menu bar's network popover still refresh it each
// time they come on screen and read names only through it. Main thread only.
const std::map<std::string, std::string, std::less<>>& interfaceDisplayNames();
// Rebuilds the table from the system's interface list.
void refreshInterfaceNames();
// Replaces the whole table (what a refresh does with the names it found).
void replaceInterfaceDisplayNames(std::map<std::string, std::string, std::less<>> names);
// The table's name for `name`, or `name` itself.
std::string interfaceDisplayName(std::string_view name);

}  // namespace quillmere
