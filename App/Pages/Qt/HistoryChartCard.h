#pragma once

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryPageModel.h"
#include "App/Pages/HistoryChartDescriptor.h"
#include "App/Pages/HistoryPlotColumns.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/ChartPalette.h"

namespace quillmere {

// One chart of the History page: the title with a legend that reads the
// latest values (or those at the selected time), the lines over the time
// domain with each bucket's minimum-to-maximum band behind them, shaded
// throttling, dashed alert lines and a rule at the selected time. Hovering
// or the arrow keys pick a time; Escape clears it.
class HistoryChartCard final : public QWidget {
    Q_OBJECT

public:
    using Date = HistoryPlotPoint::Date;

    // The room at the trailing edge for the value axis's labels; the plot
    // ends where it begins.
    static constexpr double valueAxisWidth = 64;

    struct Threshold {
        double value = 0;
        StatusLevel level = StatusLevel::high;
        std::string label;
    };

    HistoryChartCard(HistoryChartData chart, DateSpan domain, std::vector<DateSpan> bands,
                     std::vector<Threshold> thresholds, bool showsTimeAxis, double chartHeight,
                     Theme::ChartPalette palette, QWidget* parent = nullptr);

    void setSelection(std::optional<Date> selection);
    // The height of the plot (the page shares its viewport among the cards).
    void setChartHeight(double height);
    double chartHeight() const { return chartHeight_; }
    const std::optional<Date>& selection() const { return selection_; }
    // Called with the time the user picks (or none when cleared).
    std::function<void(std::optional<Date>)> onSelect;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {240, sizeHint().height()}; }

    // What assistive technologies learn about the chart; its summary is the
    // card's accessible description.
    HistoryChartDescriptor descriptor() const { return {chart_, domain_}; }

    // The legend entry of a line: its name and the readout.
    std::string readout(std::size_t line) const;
    // The dashed alert lines.
    const std::vector<Threshold>& thresholds() const { return thresholds_; }
    // The labels under the plot (none unless the card shows the time axis):
    // each label's time and text.
    std::vector<std::pair<double, QString>> timeAxisLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF plotRect() const;
    double xOf(Date date, const QRectF& plot) const;
    double yOf(double value, const QRectF& plot) const;
    void pick(std::optional<Date> date);
    // Rebuilds the lines' paths when the plot's size or pixel ratio changed.
    void preparePaths(const QRectF& plot, double pixelRatio);

    // The paths of one segment of a line: the band behind it (empty when
    // the segment has no spread) and the line itself.
    struct SegmentPaths {
        QPainterPath band;
        QPainterPath line;
    };

    HistoryChartData chart_;
    DateSpan domain_;
    std::vector<DateSpan> bands_;
    std::vector<Threshold> thresholds_;
    bool showsTimeAxis_;
    double chartHeight_;
    Theme::ChartPalette palette_;
    double upper_;
    std::optional<Date> selection_;
    // Per line, its segments' paths for `pathsPlot_` at `pathsRatio_`; a
    // cursor move repaints from them without touching the points.
    std::vector<std::vector<SegmentPaths>> paths_;
    QRectF pathsPlot_;
    double pathsRatio_ = 0;
    std::vector<HistoryPlotVertex> placed_;
    std::vector<HistoryPlotVertex> reducedLine_;
    std::vector<HistoryPlotVertex> reducedBand_;
};

}  // namespace quillmere
