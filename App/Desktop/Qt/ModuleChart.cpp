#include "App/Desktop/Qt/ModuleChart.h"

#include <QVBoxLayout>

#include "App/MenuBar/Qt/LiveChartWidget.h"

namespace quillmere {

ModuleChart::ModuleChart(const ChartSpec& spec, int revision, double windowSeconds,
                         LiveChart::Style style, QWidget* parent)
    : QWidget(parent), chart_(new LiveChartWidget(this)), revision_(revision) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_);
    chart_->setSettings(spec.settings(windowSeconds, style));
    chart_->redraw();
}

void ModuleChart::setRevision(int revision) {
    if (revision == revision_) {
        return;
    }
    revision_ = revision;
    chart_->redraw();
}

}  // namespace quillmere
