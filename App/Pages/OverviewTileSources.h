#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Pages/TileConfig.h"

namespace quillmere {

class DesktopSession;

// Where an overview tile gets what it shows: the page state of its module
// from the window's session, turned into a summary and a chart description.
// A tile never samples; it reads the states the session refreshes on the
// frame clock.
namespace OverviewTileSources {

// The summary of a module's tile, from the session's current page states.
// Only the modules with a summary tile (not cores, processes or insights)
// are asked; those give a bare summary with their title.
ModuleSummary summary(DashboardModule module, const DesktopSession& session);

// The revision of the frame state a module's tile reads (0 for none): a
// tile redraws when it changes, and only then.
std::int64_t revision(DashboardModule module, const DesktopSession& session);

// What a screen reader hears of a summary tile's header: the title, the
// hero figure, the caption, the status words when the tile shows them, then
// each stat as its label and value (joinSpoken, App/Models/SpokenText.h).
std::string spokenText(const ModuleSummary& summary, const std::vector<StatPair>& stats,
                       bool withStatus);
// What a screen reader hears of a one-cell tile: its title, figure and last
// text (the caption, else why the module shows nothing), and the status
// words while the tile shows its status symbol.
std::string smallTileSpokenText(const ModuleSummary& summary);
// What a screen reader hears of a medium or large summary tile: its header
// with the stats beside it, then why the module shows nothing, or else the
// stats under the chart.
std::string summaryTileSpokenText(const ModuleSummary& summary, TileSize size);

}  // namespace OverviewTileSources

}  // namespace quillmere
