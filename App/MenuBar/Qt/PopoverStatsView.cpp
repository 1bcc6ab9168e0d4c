/*
 * Builds the widgets for one alternative of the stats variant and later feeds them new figures
 * without rebuilding. The constructor picks the alternative and records its shape: the variant
 * index, the column count, whether a bar exists and how many legend entries there are. setStats
 * asks sameShape first and touches the children only when all of that matches, so a refusal leaves
 * the old figures standing. The children are created without a parent and pass to this widget as
 * they join its layout.
 */
#include "App/MenuBar/Qt/PopoverStatsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/MenuBar/Qt/NetworkLegendEntry.h"
#include "App/SharedViews/Qt/MemoryBarView.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double memoryBarHeight = 8;
constexpr int memoryStatsSpacing = 8;
constexpr int legendSpacing = 24;

// Copies label, value and swatch in order, one block per stat; an empty list gives an empty
// result.
std::vector<StatBlocks::Item> blockItems(const std::vector<PopoverSpec::StatItem>& items) {
    std::vector<StatBlocks::Item> result;
    result.reserve(items.size());
    for (const auto& item : items) {
        result.push_back({item.label, item.value, item.swatch});
    }
    return result;
}

}  // namespace

PopoverStatsView::PopoverStatsView(const PopoverSpec::Stats& stats, QWidget* parent)
    : QWidget(parent), kind_(stats.index()) {
    if (const auto* blocks = std::get_if<PopoverSpec::StatBlocks>(&stats)) {
        setObjectName(QStringLiteral("stats"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Kept because blocks_ takes its column count only here: setItems carries none, so
        // sameShape needs this to spot a change.
        columns_ = blocks->columns;
        blocks_ = new StatBlocks(blockItems(blocks->items), blocks->columns);
        column->addWidget(blocks_);
        return;
    }
    if (const auto* memory = std::get_if<PopoverSpec::MemoryStats>(&stats)) {
        setObjectName(QStringLiteral("memoryStats"));
        // The bar spans the card's whole content width.
        setFixedWidth(static_cast<int>(Theme::Layout::popoverWidth - 2 * Theme::Space::l -
                                       2 * Theme::Space::m));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(memoryStatsSpacing);
        // With no segments bar_ stays null, which sameShape later reads as "built without a bar".
        if (!memory->bar.empty()) {
            bar_ = new MemoryBarView(memory->bar, memory->total, memory->barAccessibilityValue,
                                     memoryBarHeight);
            column->addWidget(bar_);
        }
        columns_ = memory->blocks.columns;
        blocks_ = new StatBlocks(blockItems(memory->blocks.items), memory->blocks.columns);
        column->addWidget(blocks_);
        return;
    }
    // std::get throws std::bad_variant_access for another alternative, so a new kind of stats
    // needs its own returning branch above.
    const auto& legend = std::get<PopoverSpec::Legend>(stats);
    setObjectName(QStringLiteral("legend"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(legendSpacing);
    for (const auto& entry : legend.entries) {
        entries_.push_back(new NetworkLegendEntry(entry, legend.hue));
        line->addWidget(entries_.back(), 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, keeping the entries together at the leading edge.
    line->addStretch(1);
}

bool PopoverStatsView::sameShape(const PopoverSpec::Stats& stats) const {
    if (stats.index() != kind_) {
        return false;
    }
    if (const auto* blocks = std::get_if<PopoverSpec::StatBlocks>(&stats)) {
        return blocks->columns == columns_;
    }
    if (const auto* memory = std::get_if<PopoverSpec::MemoryStats>(&stats)) {
        // Both sides must agree: an empty bar with bar_ null is true == true and fits, while
        // segments arriving with bar_ null give false == true and call for a new view.
        return memory->blocks.columns == columns_ && memory->bar.empty() == (bar_ == nullptr);
    }
    return std::get<PopoverSpec::Legend>(stats).entries.size() == entries_.size();
}

bool PopoverStatsView::setStats(const PopoverSpec::Stats& stats) {
    if (!sameShape(stats)) {
        return false;
    }
    if (const auto* blocks = std::get_if<PopoverSpec::StatBlocks>(&stats)) {
        blocks_->setItems(blockItems(blocks->items));
    } else if (const auto* memory = std::get_if<PopoverSpec::MemoryStats>(&stats)) {
        // After sameShape, bar_ is null exactly when the new bar is empty, so no segments are
        // dropped here.
        if (bar_) {
            bar_->setSegments(memory->bar, memory->total, memory->barAccessibilityValue);
        }
        blocks_->setItems(blockItems(memory->blocks.items));
    } else {
        const auto& legend = std::get<PopoverSpec::Legend>(stats);
        // Entries are matched by position; sameShape has made the two lengths equal, which keeps
        // the index in range.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            entries_[i]->setEntry(legend.entries[i]);
        }
    }
    return true;
}

}  // namespace quillmere
