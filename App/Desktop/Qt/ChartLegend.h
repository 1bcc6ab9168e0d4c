#pragma once

#include <QWidget>

#include <vector>

#include "App/Desktop/ChartSpec.h"

namespace quillmere {

// The legend of a chart: one line swatch and title per item, in item order,
// in the caption font and secondary colour. Decoration for assistive tools
// (the chart says what it shows). No items make an empty row.
class ChartLegend final : public QWidget {
    Q_OBJECT

public:
    explicit ChartLegend(std::vector<ChartSpec::LegendItem> items, QWidget* parent = nullptr);

    void setItems(std::vector<ChartSpec::LegendItem> items);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ChartSpec::LegendItem> items_;
};

}  // namespace quillmere
