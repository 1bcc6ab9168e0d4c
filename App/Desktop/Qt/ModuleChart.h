#pragma once

#include <QWidget>

#include "App/Desktop/ChartSpec.h"

namespace quillmere {

class LiveChartWidget;

// A live chart drawn from a chart description, over a window of
// `windowSeconds` in a style; the description's legend is left to the page.
// Redraws when given a new revision.
class ModuleChart final : public QWidget {
    Q_OBJECT

public:
    ModuleChart(const ChartSpec& spec, int revision, double windowSeconds, LiveChart::Style style,
                QWidget* parent = nullptr);

    void setRevision(int revision);
    // Takes a new description (its format may read a new total, its
    // thresholds follow the alert rules); redraws on a new revision or when
    // what the plot shows besides the data changed.
    void setSpec(const ChartSpec& spec, int revision);
    int revision() const { return revision_; }
    LiveChartWidget* chart() const { return chart_; }

private:
    LiveChartWidget* chart_;
    int revision_;
    double windowSeconds_;
    LiveChart::Style style_;
};

}  // namespace quillmere
