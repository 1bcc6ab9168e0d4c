#pragma once

#include <QWidget>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/ModuleSummary.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

class ModuleChart;
class TextLine;

// A one-cell overview tile: the module's label with a status symbol while
// the status calls for attention; the hero figure beside a 28-point
// sparkline (none while the module is unavailable); and, only when the tile
// has room for it, one line of caption (or else the unavailable reason).
// Read as one element.
class SmallTileContent final : public QWidget {
    Q_OBJECT

public:
    SmallTileContent(DashboardModule module, const ModuleSummary& summary, const ChartSpec& chart,
                     int revision, Theme::ChartPalette palette, QWidget* parent = nullptr);

    ModuleChart* chart() const { return chart_; }
    // The last line, present only with a caption or a reason.
    TextLine* lastLine() const { return lastLine_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitLastLine();

    ModuleChart* chart_ = nullptr;
    TextLine* lastLine_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* middle_ = nullptr;
};

}  // namespace quillmere
