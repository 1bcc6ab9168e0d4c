/*
 * Builds a tile as a header over one of two bodies, a notice or a chart with an optional footer,
 * and later updates it in place. Which of notice_, chart_ and footer_ are null records the form
 * chosen at construction. setContent compares a new summary with that form and refuses it on a
 * mismatch; otherwise it passes the data on to the existing widgets.
 */
#include "App/Pages/Qt/SummaryTileContent.h"

#include <QVBoxLayout>

#include <string>
#include <vector>

#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/OverviewTileSources.h"
#include "App/Pages/Qt/TileHeader.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Tiles show the last minute; the module pages show five.
constexpr double tileWindowSeconds = 60;
constexpr double minimumChartHeight = 56;
constexpr int footerColumns = 4;

// Shared by the constructor and setContent, so that whether a footer is due is judged by the same
// rule at both times.
std::vector<StatBlocks::Item> footerItems(const ModuleSummary& summary, TileSize size) {
    std::vector<StatBlocks::Item> items;
    for (auto& stat : OverviewTileContent::footerStats(summary, size)) {
        items.push_back({std::move(stat.label), std::move(stat.value), std::nullopt});
    }
    return items;
}

}  // namespace

SummaryTileContent::SummaryTileContent(DashboardModule module, TileSize size,
                                       const ModuleSummary& summary, const ChartSpec& chart,
                                       int revision, Theme::ChartPalette palette,
                                       Theme::Density density, QWidget* parent)
    : QWidget(parent), size_(size) {
    AccessibleElement::setName(
        *this, QString::fromStdString(OverviewTileSources::summaryTileSpokenText(summary, size)));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::tileSpacing(density)));
    header_ = new TileHeader(module, summary, OverviewTileContent::headerStats(summary, size),
                             palette, this);
    stack->addWidget(header_);
    // With a reason the build ends here, leaving chart_ and footer_ null; setContent tells the two
    // forms apart by notice_.
    if (summary.unavailableReason) {
        notice_ = new UnavailableNotice(*summary.unavailableReason, this);
        stack->addWidget(notice_, 1);
        return;
    }
    chart_ = new ModuleChart(chart, revision, tileWindowSeconds, LiveChart::Style::standard, this);
    chart_->setMinimumHeight(static_cast<int>(minimumChartHeight));
    chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stack->addWidget(chart_, 1);
    auto footer = footerItems(summary, size);
    if (!footer.empty()) {
        footer_ = new StatBlocks(std::move(footer), footerColumns, this);
        stack->addWidget(footer_);
    }
}

bool SummaryTileContent::setContent(const ModuleSummary& summary, const ChartSpec& chart,
                                    int revision) {
    auto footer = footerItems(summary, size_);
    // A notice must exist exactly when there is a reason. The footer counts only in the chart
    // form, as a notice tile has none whatever footerItems returns. A chart tile built without a
    // footer refuses a summary that now yields four items, because there is no widget to hold
    // them.
    const bool sameShape = summary.unavailableReason.has_value() == (notice_ != nullptr) &&
                           (notice_ != nullptr || footer.empty() == (footer_ == nullptr));
    // The header changes nothing when it cannot take the summary.
    if (!sameShape ||
        !header_->setContent(summary, OverviewTileContent::headerStats(summary, size_))) {
        // The body is checked before the header is asked, because a header that accepts has
        // already changed and would then stand above a body that could not follow.
        return false;
    }
    AccessibleElement::setName(
        *this, QString::fromStdString(OverviewTileSources::summaryTileSpokenText(summary, size_)));
    if (notice_) {
        // The shape check has established that a reason is present whenever notice_ is, so the
        // dereference holds.
        notice_->setReason(*summary.unavailableReason);
        return true;
    }
    chart_->setSpec(chart, revision);
    if (footer_) {
        footer_->setItems(std::move(footer));
    }
    return true;
}

}  // namespace quillmere
