#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Models/StatPair.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class HeroValue;
class StatBlocks;
class StatusBadge;
class TextLine;

// The top of a medium or large overview tile: the module's label and hero
// figure on the leading side, the caption under them; the status badge (only
// when the status calls for attention) over the given stats on the trailing
// side. Its accessible name is everything it says.
class TileHeader final : public QWidget {
    Q_OBJECT

public:
    TileHeader(DashboardModule module, const ModuleSummary& summary, std::vector<StatPair> stats,
               Theme::ChartPalette palette, QWidget* parent = nullptr);

    // Shows a new summary and stats in the widgets it has. False, changing
    // nothing, when they cannot show it: the badge or the caption comes or
    // goes, or the stats come or go.
    bool setContent(const ModuleSummary& summary, std::vector<StatPair> stats);

    // The stats beside the figures; smaller, then elided, while the tile is
    // too narrow to show both whole (the figures come first). None without
    // stats.
    QWidget* stats() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shape {
        std::string title;
        bool badge = false;
        bool caption = false;
        bool stats = false;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const ModuleSummary& summary, const std::vector<StatPair>& stats);
    void fitStats();

    Shape shape_;
    QWidget* leading_ = nullptr;
    HeroValue* hero_ = nullptr;
    StatusBadge* badge_ = nullptr;
    TextLine* caption_ = nullptr;
    StatBlocks* stats_ = nullptr;
};

}  // namespace quillmere
