#pragma once

#include <QWidget>

#include <optional>

#include "App/Desktop/InsightsPageState.h"
#include "App/Pages/TileConfig.h"
#include "DesignSystem/Density.h"

namespace quillmere {

// The insights tile: "Insights" with a badge while something unusual is
// active; then the first two (medium) or three (large) active findings by
// their headline, or "Nothing Unusual" with a line about recent findings, or
// a note that insights are not available at all.
class InsightsTileContent final : public QWidget {
    Q_OBJECT

public:
    InsightsTileContent(const std::optional<InsightsPageState>& state, TileSize size,
                        Theme::Density density, QWidget* parent = nullptr);
};

}  // namespace quillmere
