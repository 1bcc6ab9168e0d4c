/*
 * Keeps a set of stat blocks in step with a list of items, in one row or, with a column count, in
 * a grid. Blocks are held in item order, so new items of the same number refill them by index, and
 * another number rebuilds blocks and layout together. The compact state is remembered here, so
 * that blocks made later in a row start with it.
 */
#include "App/SharedViews/Qt/StatBlocks.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "App/Models/PopoverBlocks.h"
#include "App/SharedViews/Qt/StatBlock.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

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
    : QWidget(parent), columns_(columns) {
    // Reads columns_, so it has to run after that is set.
    build(items);
}

void StatBlocks::setItems(std::vector<Item> items) {
    // An equal count keeps the widgets, and each block decides for itself whether its content
    // changed.
    if (items.size() != blocks_.size()) {
        build(items);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        blocks_[i]->setContent(std::move(items[i].label), std::move(items[i].value),
                               std::move(items[i].swatch));
    }
}

void StatBlocks::setCompact(bool compact) {
    // A grid leaves here before compact_ is set, so its blocks stay at the regular size.
    if (compact == compact_ || columns_) {
        return;
    }
    compact_ = compact;
    for (StatBlock* block : blocks_) {
        block->setCompact(compact);
    }
    if (auto* row = qobject_cast<QHBoxLayout*>(layout())) {
        row->setSpacing(static_cast<int>(compact ? Theme::Space::m : Theme::Space::xl));
    }
}

int StatBlocks::regularWidth() const {
    int width = 0;
    for (const StatBlock* block : blocks_) {
        width += block->regularWidth();
    }
    // Three blocks of 40, 50 and 60 in a row with gaps of 24 make 150 + 48 = 198. Without blocks
    // the count less one would be -1 and the width negative, hence the zero.
    const int gaps = blocks_.empty() ? 0 : static_cast<int>(blocks_.size()) - 1;
    return width + gaps * static_cast<int>(columns_ ? Theme::Space::l : Theme::Space::xl);
}

void StatBlocks::build(const std::vector<Item>& items) {
    for (StatBlock* block : blocks_) {
        delete block;
    }
    blocks_.clear();
    // A widget takes no second layout while it has one, so the old one must go before the new one
    // is made.
    delete layout();
    if (!columns_) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(static_cast<int>(compact_ ? Theme::Space::m : Theme::Space::xl));
        for (const Item& item : items) {
            blocks_.push_back(new StatBlock(item.label, item.value, item.swatch, this));
            blocks_.back()->setCompact(compact_);
            row->addWidget(blocks_.back(), 0, Qt::AlignTop);
        }
        // Takes the width left over, so the blocks stay together on the left.
        row->addStretch(1);
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(static_cast<int>(Theme::Space::l));
    grid->setVerticalSpacing(static_cast<int>(Theme::Space::m));
    const auto rows = PopoverBlocks::statBlockRows(items.size(), *columns_);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].count; ++c) {
            // A row with start 2 and count 2 takes items 2 and 3.
            const Item& item = items[rows[r].start + c];
            blocks_.push_back(new StatBlock(item.label, item.value, item.swatch, this));
            grid->addWidget(blocks_.back(), static_cast<int>(r), static_cast<int>(c));
        }
    }
    // Each column is as wide as its widest block, as in a table: equal
    // stretch would squeeze a wide value ("9.4 W", "Thermal State") into a
    // share of the row and cut it.
}

}  // namespace quillmere
