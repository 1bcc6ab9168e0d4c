#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "App/Desktop/ModulePageStates.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"
#include "Providers/CoreKind.h"

namespace quillmere {

class HeatStrip;

// The cores tile: "Cores" with the busiest core's load on the right, over
// the per-core heat strip filling the rest of the tile (empty without a
// load).
class CoresTileContent final : public QWidget {
    Q_OBJECT

public:
    CoresTileContent(const CPUPageState& state, std::optional<std::vector<CoreKind>> kinds,
                     Theme::ChartPalette palette, Theme::Density density,
                     QWidget* parent = nullptr);

    HeatStrip* strip() const { return strip_; }

private:
    HeatStrip* strip_;
};

}  // namespace quillmere
