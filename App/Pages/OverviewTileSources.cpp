/*
 * Connects a tile to the session's page states. summary and revision pick the state by module, and
 * the spoken-text functions turn a finished summary into the sentence for a screen reader. Which
 * stats and status words are spoken is decided by OverviewTileContent, so speech follows the same
 * rules as the tile's content. The session is only read here.
 */
#include "App/Pages/OverviewTileSources.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/ModuleSummaries.h"
#include "App/Models/SpokenText.h"
#include "App/Pages/OverviewTileContent.h"

namespace quillmere::OverviewTileSources {

std::string spokenText(const ModuleSummary& summary, const std::vector<StatPair>& stats,
                       bool withStatus) {
    std::vector<std::string> parts{summary.title, summary.hero.text()};
    if (summary.caption) {
        parts.push_back(*summary.caption);
    }
    // The level is checked as well because spokenStatus falls back to the normal label, which
    // would otherwise be spoken for a summary without a level.
    if (withStatus && summary.status) {
        parts.push_back(OverviewTileContent::spokenStatus(summary));
    }
    for (const auto& stat : stats) {
        parts.push_back(stat.label + " " + stat.value);
    }
    return joinSpoken(parts);
}

std::string smallTileSpokenText(const ModuleSummary& summary) {
    std::vector<std::string> parts{summary.title, summary.hero.text()};
    if (const auto last = OverviewTileContent::smallTileLastLine(summary)) {
        parts.push_back(*last);
    }
    // A normal or missing status adds nothing, so the status is heard only when it is elevated or
    // worse.
    if (OverviewTileContent::isAlerting(summary.status)) {
        parts.push_back(OverviewTileContent::spokenStatus(summary));
    }
    return joinSpoken(parts);
}

std::string summaryTileSpokenText(const ModuleSummary& summary, TileSize size) {
    // The header is joined first and becomes a single part of the final text. A medium tile's
    // stats come in here and a large tile's in the loop below, so no stat is taken from both.
    std::vector<std::string> parts{spokenText(summary,
                                              OverviewTileContent::headerStats(summary, size),
                                              OverviewTileContent::isAlerting(summary.status))};
    // The reason replaces only the stats under the chart; a medium tile's header stats have
    // already been added above.
    if (summary.unavailableReason) {
        parts.push_back(*summary.unavailableReason);
    } else {
        for (const auto& stat : OverviewTileContent::footerStats(summary, size)) {
            parts.push_back(stat.label + " " + stat.value);
        }
    }
    return joinSpoken(parts);
}

ModuleSummary summary(DashboardModule module, const DesktopSession& session) {
    switch (module) {
        case DashboardModule::cpu:
            // The qualified name selects the overloads of the enclosing namespace, not this
            // function of the same name.
            return quillmere::summary(session.cpu->value());
        case DashboardModule::memory:
            return quillmere::summary(session.memory->value());
        case DashboardModule::network:
            return quillmere::summary(session.network->value());
        case DashboardModule::battery:
            return quillmere::summary(session.battery->value());
        case DashboardModule::gpu:
            return session.gpu->value().summary();
        case DashboardModule::sensors:
            return session.sensors->value().summary();
        case DashboardModule::power:
            return session.power->value().summary();
        case DashboardModule::disk:
            return session.disk->value().summary();
        // These have no summary tile and fall through to the bare summary below. With no default
        // case, a compiler that checks enum switches can point out a newly added module.
        case DashboardModule::insights:
        case DashboardModule::processes:
        case DashboardModule::cores:
            break;
    }
    ModuleSummary bare;
    bare.title = std::string(title(module));
    return bare;
}

std::int64_t revision(DashboardModule module, const DesktopSession& session) {
    switch (module) {
        case DashboardModule::cpu:
        // The cores tile draws per-core loads from the CPU page state, so it shares that state's
        // revision.
        case DashboardModule::cores:
            return session.cpu->revision();
        case DashboardModule::memory:
            return session.memory->revision();
        case DashboardModule::network:
            return session.network->revision();
        case DashboardModule::battery:
            return session.battery->revision();
        case DashboardModule::gpu:
            return session.gpu->revision();
        case DashboardModule::sensors:
            return session.sensors->revision();
        case DashboardModule::power:
            return session.power->revision();
        case DashboardModule::disk:
            return session.disk->revision();
        case DashboardModule::processes:
            return session.processes->revision();
        case DashboardModule::insights:
            // The insights state may be absent, which counts as revision 0; the other states must
            // exist before a tile asks for them.
            return session.insights ? session.insights->revision() : 0;
    }
    return 0;
}

}  // namespace quillmere::OverviewTileSources
