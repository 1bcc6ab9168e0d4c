/*
 * Wraps a live chart widget and decides when it has to redraw. The window and style are fixed at
 * construction and combined with each new description to make the chart's settings. The stored
 * revision stands for the data last drawn.
 */
#include "App/Desktop/Qt/ModuleChart.h"

#include <QVBoxLayout>

#include "App/SharedViews/Qt/LiveChartWidget.h"

namespace quillmere {

ModuleChart::ModuleChart(const ChartSpec& spec, int revision, double windowSeconds,
                         LiveChart::Style style, QWidget* parent)
    : QWidget(parent),
      chart_(new LiveChartWidget(this)),
      revision_(revision),
      windowSeconds_(windowSeconds),
      style_(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_);
    chart_->setSettings(spec.settings(windowSeconds, style));
    chart_->redraw();
}

void ModuleChart::setSpec(const ChartSpec& spec, int revision) {
    const auto& current = chart_->settings();
    // Compared before setSettings, because current refers to the chart's own settings and would
    // show the new ones afterwards. If revision 7 comes again with the same thresholds, scale and
    // series count, the settings are replaced without a redraw from here.
    const bool framing = current.thresholds != spec.thresholds || !(current.scale == spec.scale) ||
                         current.series.size() != spec.series.size();
    chart_->setSettings(spec.settings(windowSeconds_, style_));
    if (framing || revision != revision_) {
        revision_ = revision;
        chart_->redraw();
    }
}

void ModuleChart::setRevision(int revision) {
    if (revision == revision_) {
        return;
    }
    revision_ = revision;
    chart_->redraw();
}

}  // namespace quillmere
