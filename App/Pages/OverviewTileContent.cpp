/*
 * Decides what a tile shows from its module, its size and the module's summary. The functions keep
 * no state, so the same input gives the same answer whether it is asked for drawing or for speech.
 */
#include "App/Pages/OverviewTileContent.h"

#include <algorithm>

#include "DesignSystem/ThemeStatus.h"
#include "Platform/CountText.h"

namespace quillmere::OverviewTileContent {

namespace {

// The count is capped at the list's length: asking for four of three stats gives three, and an
// empty list gives none.
std::vector<StatPair> first(const std::vector<StatPair>& stats, std::size_t count) {
    return {stats.begin(),
            stats.begin() + static_cast<std::ptrdiff_t>(std::min(count, stats.size()))};
}

}  // namespace

Kind kind(DashboardModule module, TileSize size) {
    // Cores, processes and insights have a layout of their own whatever the size; size decides
    // only for the rest.
    switch (module) {
        case DashboardModule::cores:
            return Kind::cores;
        case DashboardModule::processes:
            return Kind::processes;
        case DashboardModule::insights:
            return Kind::insights;
        default:
            return size == TileSize::small ? Kind::small : Kind::summary;
    }
}

bool isAlerting(std::optional<StatusLevel> status) {
    // A missing status does not alert.
    return status && *status != StatusLevel::normal;
}

std::string spokenStatus(const ModuleSummary& summary) {
    if (summary.statusText) {
        return *summary.statusText;
    }
    // A summary with neither text nor level is spoken as normal.
    return std::string(Theme::label(Theme::status(summary.status.value_or(StatusLevel::normal))));
}

std::optional<std::string> smallTileLastLine(const ModuleSummary& summary) {
    return summary.caption ? summary.caption : summary.unavailableReason;
}

std::vector<StatPair> headerStats(const ModuleSummary& summary, TileSize size) {
    // A small tile gets no stats here and none from footerStats either, as each function matches
    // exactly one size.
    return size == TileSize::medium ? first(summary.stats, 2) : std::vector<StatPair>{};
}

std::vector<StatPair> footerStats(const ModuleSummary& summary, TileSize size) {
    return size == TileSize::large ? first(summary.stats, 4) : std::vector<StatPair>{};
}

std::string busiestText(const CPUPageState& state) {
    // Stays empty when there is no load or no core in it; max_element on an empty list returns the
    // end, which must not be dereferenced.
    std::optional<float> busiest;
    if (state.load && !state.load->perCore.empty()) {
        busiest = *std::max_element(state.load->perCore.begin(), state.load->perCore.end());
    }
    return "Busiest " + DisplayValue::fromFraction(busiest).text();
}

std::size_t insightRows(TileSize size) {
    return size == TileSize::large ? 3 : 2;
}

std::string recentCaption(std::size_t recent) {
    // Zero gives an introduction to the tile in place of a count.
    if (recent == 0) {
        return "Quillmere explains spikes, throttling, and leaks here.";
    }
    return countText(static_cast<std::int64_t>(recent), "finding", "findings") + " ended recently.";
}

}  // namespace quillmere::OverviewTileContent
