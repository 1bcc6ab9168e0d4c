/*
 * Joins a live chart and its legend in one titled card and sets the chart's height from the page
 * around it. New data passes through setChart or setRevision to the inner widgets, which are never
 * replaced. The height changes only in pageEnvironmentChanged.
 */
#include "App/Desktop/Qt/MainChartCard.h"

#include <QVBoxLayout>

#include <cmath>

#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/Qt/ChartLegend.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Desktop/Qt/PageCard.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

MainChartCard::MainChartCard(const ChartSpec& chart, int revision, std::string title,
                             double windowSeconds, QWidget* parent)
    : QWidget(parent) {
    chart_ = new ModuleChart(chart, revision, windowSeconds, LiveChart::Style::page);
    // The legend is always made, so a chart that gains or loses its legend
    // keeps its card; an empty legend is hidden.
    legend_ = new ChartLegend(chart.legend);
    legend_->setVisible(!chart.legend.empty());
    // The card reads its density from the parent it is given, hence the outer parent here; adding
    // it to the layout below makes it a child of this widget.
    card_ = new PageCard(std::move(title), chart_, legend_, parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    // Gives the chart a height from default values until the page reports its real environment.
    pageEnvironmentChanged({});
}

void MainChartCard::setChart(const ChartSpec& chart, int revision) {
    chart_->setSpec(chart, revision);
    legend_->setItems(chart.legend);
    // True when the legend's visibility is the opposite of what the new items need, so setVisible
    // is called only on a change.
    if (legend_->isVisibleTo(this) == chart.legend.empty()) {
        legend_->setVisible(!chart.legend.empty());
    }
}

void MainChartCard::setRevision(int revision) {
    chart_->setRevision(revision);
}

void MainChartCard::pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) {
    chartHeight_ =
        ModulePageLayout::mainChartHeight(environment.viewportHeight, viewEnvironment(this).density);
    // The widget takes whole pixels, while chartHeight_ keeps the exact value: 222.4 is kept and
    // 222 is set.
    chart_->setFixedHeight(static_cast<int>(std::round(chartHeight_)));
}

}  // namespace quillmere
