/*
 * Builds a tile's texts and turns drags and single steps into OverviewConfiguration::move. A drop
 * goes through announcedMove, which runs the change and then describes the result; shift calls
 * move directly and reports only whether there was a neighbour.
 */
#include "App/Pages/OverviewTileActions.h"

#include <algorithm>

namespace quillmere::OverviewTileActions {

std::string sectionTitle(DashboardModule module, bool hasBattery) {
    return std::string(displayTitle(section(module), hasBattery));
}

std::string openTitle(DashboardModule module, bool hasBattery) {
    return "Open " + sectionTitle(module, hasBattery);
}

std::string accessibilityHint(DashboardModule module, bool hasBattery) {
    return "Opens the " + sectionTitle(module, hasBattery) + " page";
}

std::optional<std::string> announcedMove(OverviewConfiguration& configuration,
                                         DashboardModule module,
                                         const std::function<void()>& change) {
    // Must run before the visible list is read, or the old position would be announced.
    change();
    const auto visible = configuration.visibleModules();
    const auto it = std::find(visible.begin(), visible.end(), module);
    if (it == visible.end()) {
        return std::nullopt;
    }
    return OverviewConfiguration::moveAnnouncement(title(module),
                                                   static_cast<int>(it - visible.begin()) + 1,
                                                   static_cast<int>(visible.size()));
}

bool shift(OverviewConfiguration& configuration, DashboardModule module, int offset) {
    const auto target = configuration.neighbour(module, offset);
    if (!target) {
        return false;
    }
    // Hidden tiles in between are jumped over: with B hidden in [A, B, C], shifting A by +1
    // targets C and gives [B, C, A].
    configuration.move(module, *target);
    return true;
}

std::optional<std::string> drop(OverviewConfiguration& configuration, DashboardModule target,
                                std::string_view payload) {
    const auto dragged = dashboardModuleFromRawValue(payload);
    if (!dragged || *dragged == target) {
        return std::nullopt;
    }
    // An accepted drop without an announcement becomes empty text, which keeps none for refusals.
    // A known module that has no tile here also ends up as empty text, with nothing moved.
    return announcedMove(configuration, *dragged, [&] { configuration.move(*dragged, target); })
        .value_or(std::string());
}

}  // namespace quillmere::OverviewTileActions
