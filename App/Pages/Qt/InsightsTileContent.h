#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "App/Desktop/InsightsPageState.h"
#include "App/Pages/TileConfig.h"
#include "DesignSystem/Density.h"

class QLabel;

namespace quillmere {

class StatusBadge;
class TextLine;

// The insights tile: "Insights" with a badge while something unusual is
// active; then the first two (medium) or three (large) active findings by
// their headline, or "Nothing Unusual" with a line about recent findings, or
// a note that insights are not available at all. Its accessible name is
// everything it says (read through its tile).
class InsightsTileContent final : public QWidget {
    Q_OBJECT

public:
    InsightsTileContent(const std::optional<InsightsPageState>& state, TileSize size,
                        Theme::Density density, QWidget* parent = nullptr);

    // Shows a new state in the widgets it has. False, changing nothing, when
    // they cannot show it (the badge's level, the listed findings' number or
    // severities, or which lines show change); then the tile needs a new
    // content.
    bool setState(const std::optional<InsightsPageState>& state);

private:
    // What the widgets of a content are made for.
    struct Shape {
        bool state = false;
        std::optional<StatusLevel> badge;
        std::vector<StatusLevel> rows;  // the severities of the listed findings
        bool recentBelow = false;       // the recent line under the rows
        bool operator==(const Shape&) const = default;
    };
    Shape shapeOf(const std::optional<InsightsPageState>& state) const;
    // Everything the tile says, for its accessible name.
    QString spoken(const std::optional<InsightsPageState>& state) const;

    TileSize size_;
    Shape shape_;
    StatusBadge* badge_ = nullptr;
    TextLine* recent_ = nullptr;  // under "Nothing Unusual", or under the rows
    std::vector<QLabel*> headlines_;
};

}  // namespace quillmere
