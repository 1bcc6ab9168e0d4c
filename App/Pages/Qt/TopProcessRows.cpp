/*
 * Ranks the snapshot through ProcessList and passes the result to the list, together with an icon
 * lookup that asks for twice the theme's process icon size and the callback that opens a process.
 */
#include "App/Pages/Qt/TopProcessRows.h"

#include <string>

#include "DesignSystem/Theme.h"

namespace quillmere {

void showTopProcesses(TopList& list, const std::optional<ProcessSnapshot>& snapshot,
                      const ProcessList::Identity& identity, const ProcessList::Metric& metric,
                      const TopList::OpenProcess& open) {
    // Captured by value below, so the lookup stays valid after this call returns.
    const int pixels = 2 * static_cast<int>(Theme::Layout::processIcon);
    list.setList(
        ProcessList::list(std::string(), snapshot, identity, metric, 0),
        [pixels](const std::string& name) { return TopList::themeIcon(name, pixels); }, open);
}

}  // namespace quillmere
