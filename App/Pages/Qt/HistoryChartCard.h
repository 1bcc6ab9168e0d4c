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
// moves the readouts only; a click, a drag or the arrow keys pick a time and
// Escape clears it. Every card can show the time axis, an empty one too;
// with the keyboard focus it wears the focus ring.
class HistoryChartCard final : public QWidget {
    Q_OBJECT

public:
    using Date = HistoryPlotPoint::Date;

    // The room at the trailing edge for the value axis's labels; the plot
    // ends where it begins.
    static constexpr double valueAxisWidth = 64;
    // The room kept free on every side for the focus ring; the title, the
    // plot and the labels lie within it.
    static constexpr double focusRoom = 4;

    struct Threshold {
        double value = 0;
        StatusLevel level = StatusLevel::high;
        std::string label;
    };

    HistoryChartCard(HistoryChartData chart, DateSpan domain, std::vector<DateSpan> bands,
                     std::vector<Threshold> thresholds, bool showsTimeAxis, double chartHeight,
                     Theme::ChartPalette palette, QWidget* parent = nullptr);

    // A new load of the same chart: the card is kept, and with it the focus.
    void setContent(HistoryChartData chart, DateSpan domain, std::vector<DateSpan> bands,
                    std::vector<Threshold> thresholds, bool showsTimeAxis);
    void setSelection(std::optional<Date> selection);
    // The time under the pointer on any chart; the legend reads it while
    // there is one, else the selection.
    void setHover(std::optional<Date> hover);
    // The height of the plot (the page shares its viewport among the cards).
    void setChartHeight(double height);
    double chartHeight() const { return chartHeight_; }
    const std::optional<Date>& selection() const { return selection_; }
    const std::optional<Date>& hover() const { return hover_; }
    const HistoryChartData& chart() const { return chart_; }
    bool showsTimeAxis() const { return showsTimeAxis_; }
    // Called with the time the user picks by a click or drag (none when
    // Escape clears it).
    std::function<void(std::optional<Date>)> onSelect;
    // Called with the time under the pointer, and none when it leaves the
    // plot.
    std::function<void(std::optional<Date>)> onHover;
    // Called with -1 or 1 for the left and right arrow keys.
    std::function<void(int)> onStep;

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
    // Where the time labels sit, under the plot or under the empty text.
    QRectF timeAxisRect() const;
    // What the card says when it has no readings.
    QString emptyText() const { return QString::fromStdString(chart_.emptyText()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF plotRect() const;
    void describe();
    // The time at x in the plot; none outside it or on an empty chart.
    std::optional<Date> dateAt(QPointF position) const;
    void paintTimeAxis(QPainter& p, double left, double width, double top);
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
    std::optional<Date> hover_;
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
