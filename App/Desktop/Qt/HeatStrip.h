#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "DesignSystem/ThemeMetric.h"
#include "Providers/CoreKind.h"

namespace quillmere {

// The load of every CPU core as a row of vertical cells in the metric's hue
// (from the chart palette of the view environment), grouped by kind with
// efficiency cores fainter and a legend of the kinds when the kinds are known.
// All cells are painted in one pass. Read as one element: "Per-core load" and
// the spoken summary. The strip has no height of its own: its user sizes it.
class HeatStrip final : public QWidget {
    Q_OBJECT

public:
    HeatStrip(std::vector<float> values, std::optional<std::vector<CoreKind>> kinds,
              Theme::Metric hue, QWidget* parent = nullptr);

    void setValues(std::vector<float> values, std::optional<std::vector<CoreKind>> kinds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double legendHeight() const;
    double canvasHeight() const;  // of the cells, above the legend

    std::vector<float> values_;
    std::optional<std::vector<CoreKind>> kinds_;
    Theme::Metric hue_;
};

}  // namespace quillmere
