#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class HeroValue;
class ModuleChart;
class TileTextLines;

// A one-cell overview tile: the module's label with a status symbol while
// the status calls for attention; the hero figure beside a 28-point
// sparkline (none while the module is unavailable); and, only when the tile
// has room for a line of it, the caption (or else the unavailable reason),
// wrapped onto as many lines as the room below holds. When that would cut
// it and no chart stands beside the figure, the text goes there instead.
// Its accessible name is everything it says (read through its tile).
class SmallTileContent final : public QWidget {
    Q_OBJECT

public:
    SmallTileContent(DashboardModule module, const ModuleSummary& summary, const ChartSpec& chart,
                     int revision, Theme::ChartPalette palette, QWidget* parent = nullptr);

    // Shows a new summary and chart in the widgets it has. False, changing
    // nothing, when they cannot show it: the status symbol comes, goes or
    // changes, the chart gives way to an unavailable reason or comes back,
    // or the last text comes or goes; then the tile needs a new content.
    bool setContent(const ModuleSummary& summary, const ChartSpec& chart, int revision);

    ModuleChart* chart() const { return chart_; }
    // The last text, present only with a caption or a reason.
    TileTextLines* lastLine() const { return lastLine_; }
    HeroValue* hero() const { return hero_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the widgets of a content are made for.
    struct Shape {
        std::string title;
        std::optional<StatusLevel> symbol;  // while alerting
        std::string spokenStatus;
        bool chart = false;
        bool lastLine = false;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const ModuleSummary& summary);

    void fitLastLine();

    Shape shape_;

    ModuleChart* chart_ = nullptr;
    TileTextLines* lastLine_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* middle_ = nullptr;
    HeroValue* hero_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QHBoxLayout* middleRow_ = nullptr;
    bool textBesideFigure_ = false;
};

}  // namespace quillmere
