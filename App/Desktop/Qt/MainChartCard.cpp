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
    QWidget* legend = chart.legend.empty() ? nullptr : new ChartLegend(chart.legend);
    card_ = new PageCard(std::move(title), chart_, legend, parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    pageEnvironmentChanged({});
}

void MainChartCard::setRevision(int revision) {
    chart_->setRevision(revision);
}

void MainChartCard::pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) {
    chartHeight_ =
        ModulePageLayout::mainChartHeight(environment.viewportHeight, viewEnvironment(this).density);
    chart_->setFixedHeight(static_cast<int>(std::round(chartHeight_)));
}

}  // namespace quillmere
