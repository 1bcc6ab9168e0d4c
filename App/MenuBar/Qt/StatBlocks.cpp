/*
 * Lays out label and value pairs as blocks, either in one row or in a grid when a number of
 * columns is given. Both constructors end in the one taking items, which picks the layout once;
 * nothing here updates the blocks afterwards.
 */
#include "App/MenuBar/Qt/StatBlocks.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "App/MenuBar/PopoverBlocks.h"
#include "App/MenuBar/Qt/StatBlock.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Plain pairs carry no swatch, so they become items with an empty one and share the other
// constructor.
std::vector<StatBlocks::Item> itemsOf(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<StatBlocks::Item> items;
    for (const auto& [label, value] : pairs) {
        items.push_back({label, value, std::nullopt});
    }
    return items;
}

}  // namespace

StatBlocks::StatBlocks(const std::vector<std::pair<std::string, std::string>>& pairs,
                       std::optional<int> columns, QWidget* parent)
    : StatBlocks(itemsOf(pairs), columns, parent) {}

StatBlocks::StatBlocks(std::vector<Item> items, std::optional<int> columns, QWidget* parent)
    : QWidget(parent) {
    if (!columns) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(static_cast<int>(Theme::Space::xl));
        for (const Item& item : items) {
            // The layout gives each block this widget as its parent, which then deletes it. Top
            // alignment keeps blocks of different heights level at their labels.
            row->addWidget(new StatBlock(item.label, item.value, item.swatch), 0, Qt::AlignTop);
        }
        // Takes the spare width, so the blocks stay together at the left.
        row->addStretch(1);
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(static_cast<int>(Theme::Space::l));
    grid->setVerticalSpacing(static_cast<int>(Theme::Space::m));
    const auto rows = PopoverBlocks::statBlockRows(items.size(), *columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].count; ++c) {
            // `start` is the row's first index among all items: in a row starting at 4, column 1
            // shows item 5.
            const Item& item = items[rows[r].start + c];
            grid->addWidget(new StatBlock(item.label, item.value, item.swatch), static_cast<int>(r),
                            static_cast<int>(c));
        }
    }
    // Each column is as wide as its widest block, as in a table: equal
    // stretch would squeeze a wide value ("9.4 W", "Thermal State") into a
    // share of the row and cut it.
}

}  // namespace quillmere
