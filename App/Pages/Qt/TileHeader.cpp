#include "App/Pages/Qt/TileHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/OverviewTileSources.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

std::vector<StatBlocks::Item> blockItems(std::vector<StatPair> stats) {
    std::vector<StatBlocks::Item> items;
    for (auto& stat : stats) {
        items.push_back({std::move(stat.label), std::move(stat.value), std::nullopt});
    }
    return items;
}

}  // namespace

TileHeader::TileHeader(DashboardModule module, const ModuleSummary& summary,
                       std::vector<StatPair> stats, Theme::ChartPalette palette, QWidget* parent)
    : QWidget(parent), shape_(shapeOf(summary, stats)) {
    AccessibleElement::setName(*this, QString::fromStdString(OverviewTileSources::spokenText(
                                          summary, stats, shape_.badge)));
    // The caption sits under the label and hero but outside their column:
    // the stats beside them are only two lines tall and end above it, so a
    // long caption ("Download · Upload 20.7 KB/s") does not take their room.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::Space::xs));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Theme::Space::m));
    stack->addLayout(row);

    leading_ = new QWidget(this);
    auto* leading = new QVBoxLayout(leading_);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(static_cast<int>(Theme::Space::xs));
    leading->addWidget(new ModuleLabel(summary.title, std::string(symbol(module)),
                                       Theme::hue(palette, quillmere::metric(module)), leading_),
                       0, Qt::AlignLeft);
    hero_ = new HeroValue(summary.hero, HeroValue::Size::hero, leading_);
    leading->addWidget(hero_, 0, Qt::AlignLeft);
    leading->addStretch(1);
    // The figures on the left keep their room; the stats give way first.
    leading_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(leading_, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(static_cast<int>(Theme::Space::s));
    trailing->setContentsMargins(0, 0, static_cast<int>(Theme::Space::s), 0);
    if (shape_.badge) {
        badge_ = new StatusBadge(*summary.status, summary.statusText, this);
        trailing->addWidget(badge_, 0, Qt::AlignRight);
    }
    if (!stats.empty()) {
        stats_ = new StatBlocks(blockItems(std::move(stats)), std::nullopt, this);
        trailing->addWidget(stats_, 0, Qt::AlignRight);
    }
    trailing->addStretch(1);
    row->addLayout(trailing);
    row->setAlignment(Qt::AlignTop);
    if (summary.caption) {
        caption_ = new TextLine(*summary.caption,
                                PopoverText::monospacedDigits(Theme::Typography::caption()),
                                PopoverText::Tone::secondary, this);
        stack->addWidget(caption_);
    }
    stack->addStretch(1);
}

TileHeader::Shape TileHeader::shapeOf(const ModuleSummary& summary,
                                      const std::vector<StatPair>& stats) {
    return {summary.title, OverviewTileContent::isAlerting(summary.status),
            summary.caption.has_value(), !stats.empty()};
}

bool TileHeader::setContent(const ModuleSummary& summary, std::vector<StatPair> stats) {
    if (shapeOf(summary, stats) != shape_) {
        return false;
    }
    AccessibleElement::setName(*this, QString::fromStdString(OverviewTileSources::spokenText(
                                          summary, stats, shape_.badge)));
    hero_->setValue(summary.hero);
    if (badge_) {
        badge_->setStatus(*summary.status, summary.statusText);
    }
    if (caption_) {
        caption_->setText(*summary.caption);
    }
    if (stats_) {
        stats_->setItems(blockItems(std::move(stats)));
    }
    fitStats();
    return true;
}

QWidget* TileHeader::stats() const {
    return stats_;
}

void TileHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitStats();
}

void TileHeader::fitStats() {
    if (!stats_) {
        return;
    }
    // Beside whole figures the stats take what is left: at their size when
    // it is enough, else smaller and closer, and eliding if even that is too
    // wide, so the two figures the tile names are always there.
    const int room = width() - leading_->sizeHint().width() - static_cast<int>(Theme::Space::m) -
                     static_cast<int>(Theme::Space::s);
    stats_->setCompact(stats_->regularWidth() > room);
}

}  // namespace quillmere
