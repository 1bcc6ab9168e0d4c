#pragma once

#include <QWidget>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Pages/TileConfig.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"

namespace quillmere {

class ModuleChart;
class StatBlocks;
class TileHeader;
class UnavailableNotice;

// A medium or large overview tile of a module with a summary: the header,
// then the chart taking the rest of the height (and, large, four stat blocks
// under it), or why the module has nothing to show. Its accessible name is
// everything it says (read through its tile).
class SummaryTileContent final : public QWidget {
    Q_OBJECT

public:
    SummaryTileContent(DashboardModule module, TileSize size, const ModuleSummary& summary,
                       const ChartSpec& chart, int revision, Theme::ChartPalette palette,
                       Theme::Density density, QWidget* parent = nullptr);

    // Shows a new summary and chart in the widgets it has. False, changing
    // nothing, when they cannot show it (the header's shape changes, or the
    // chart gives way to an unavailable reason or comes back); then the tile
    // needs a new content.
    bool setContent(const ModuleSummary& summary, const ChartSpec& chart, int revision);

    TileHeader* header() const { return header_; }
    ModuleChart* chart() const { return chart_; }

private:
    TileSize size_;
    TileHeader* header_ = nullptr;
    UnavailableNotice* notice_ = nullptr;
    ModuleChart* chart_ = nullptr;
    StatBlocks* footer_ = nullptr;
};

}  // namespace quillmere
