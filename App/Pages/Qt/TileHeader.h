#pragma once

#include <QWidget>

#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Models/StatPair.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class StatBlocks;

// The top of a medium or large overview tile: the module's label and hero
// figure on the leading side, the caption under them; the status badge (only
// when the status calls for attention) over the given stats on the trailing
// side. Read as one element.
class TileHeader final : public QWidget {
    Q_OBJECT

public:
    TileHeader(DashboardModule module, const ModuleSummary& summary, std::vector<StatPair> stats,
               Theme::ChartPalette palette, QWidget* parent = nullptr);

    // The stats beside the figures; smaller, then elided, while the tile is
    // too narrow to show both whole (the figures come first). None without
    // stats.
    QWidget* stats() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* leading_ = nullptr;
    StatBlocks* stats_ = nullptr;
};

}  // namespace quillmere
