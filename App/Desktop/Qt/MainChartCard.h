#pragma once

#include <QWidget>

#include <string>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/Qt/PageContainer.h"

namespace quillmere {

class ModuleChart;
class PageCard;

// A page's main chart in a titled card, its legend at the end of the title
// row (none for an empty legend), as high as 0.32 of the page's viewport
// within 160 and 280 points, scaled by the density's chart factor.
class MainChartCard final : public QWidget, public PageEnvironmentReader {
    Q_OBJECT

public:
    MainChartCard(const ChartSpec& chart, int revision, std::string title, double windowSeconds,
                  QWidget* parent = nullptr);

    void setRevision(int revision);
    // The chart and its legend from a new description, in place.
    void setChart(const ChartSpec& chart, int revision);
    double chartHeight() const { return chartHeight_; }
    PageCard* card() const { return card_; }
    ModuleChart* chart() const { return chart_; }

    void pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) override;

private:
    PageCard* card_;
    ModuleChart* chart_;
    class ChartLegend* legend_;
    double chartHeight_ = 0;
};

}  // namespace quillmere
