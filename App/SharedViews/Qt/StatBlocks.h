#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A set of stat blocks: one row, 24 points apart, or with a column count a
// grid of rows that many blocks wide (the last row may be shorter), each
// block taking its cell's full width.
class StatBlocks final : public QWidget {
    Q_OBJECT

public:
    struct Item {
        std::string label;
        std::string value;
        std::optional<DynamicColor> swatch;
    };

    StatBlocks(std::vector<Item> items, std::optional<int> columns, QWidget* parent = nullptr);
    // Label and value pairs without swatches.
    StatBlocks(const std::vector<std::pair<std::string, std::string>>& pairs,
               std::optional<int> columns, QWidget* parent = nullptr);

    // New values in the same blocks; a different number of items lays the
    // blocks out anew.
    void setItems(std::vector<Item> items);

    // Smaller values, closer together, for a row that has to fit a narrow
    // place; a block that still does not fit elides its texts. Rows only.
    void setCompact(bool compact);
    // The width the row asks for at the regular size.
    int regularWidth() const;

private:
    void build(const std::vector<Item>& items);

    std::optional<int> columns_;
    bool compact_ = false;
    std::vector<class StatBlock*> blocks_;
};

}  // namespace quillmere
