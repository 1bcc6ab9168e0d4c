#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Pages/TileConfig.h"

namespace quillmere {

// What goes inside an overview tile, decided apart from drawing it.
namespace OverviewTileContent {

enum class Kind {
    cores,      // per-core heat strip, either size
    processes,  // top processes, either size
    insights,   // active findings, rows by size
    small,      // label, hero and sparkline
    summary,    // header with the chart below (and stat blocks when large)
};

Kind kind(DashboardModule module, TileSize size);

// Elevated, high or critical: worth a symbol or badge on the tile.
bool isAlerting(std::optional<StatusLevel> status);
// The spoken status of a small tile: the summary's status text, else the
// level's name ("Elevated", ...).
std::string spokenStatus(const ModuleSummary& summary);

// A small tile's last line: the caption, else the unavailable reason.
std::optional<std::string> smallTileLastLine(const ModuleSummary& summary);

// The stats beside the header: the first two of a medium tile, none of a
// large one; and the stat blocks under a large tile's chart, the first four.
std::vector<StatPair> headerStats(const ModuleSummary& summary, TileSize size);
std::vector<StatPair> footerStats(const ModuleSummary& summary, TileSize size);

// "Busiest 87%", or "Busiest –" without per-core loads.
std::string busiestText(const CPUPageState& state);

// Active findings the insights tile lists: 2 medium, 3 large.
std::size_t insightRows(TileSize size);
// The line about findings that ended recently.
std::string recentCaption(std::size_t recent);

}  // namespace OverviewTileContent

}  // namespace quillmere
