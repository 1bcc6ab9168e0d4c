#pragma once

#include <QWidget>

class QGridLayout;

#include <optional>
#include <vector>

#include "App/Desktop/ModulePageStates.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"
#include "Providers/CoreKind.h"

namespace quillmere {

class HeatStrip;
class ModuleLabel;
class TextLine;

// The cores tile: "Cores" with the busiest core's load on the right (below
// the title when a narrow tile has no room for both side by side), over the
// per-core heat strip filling the rest of the tile (empty without a load).
// Its accessible name is what it says (read through its tile).
class CoresTileContent final : public QWidget {
    Q_OBJECT

public:
    CoresTileContent(const CPUPageState& state, std::optional<std::vector<CoreKind>> kinds,
                     Theme::ChartPalette palette, Theme::Density density,
                     QWidget* parent = nullptr);

    // Shows a new reading in place.
    void setState(const CPUPageState& state, std::optional<std::vector<CoreKind>> kinds);

    HeatStrip* strip() const { return strip_; }
    ModuleLabel* title() const { return title_; }
    TextLine* busiest() const { return busiest_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitBusiest();
    void placeBusiest(bool beside);

    QGridLayout* header_;
    ModuleLabel* title_;
    TextLine* busiest_;
    HeatStrip* strip_;
    bool beside_ = true;
};

}  // namespace quillmere
