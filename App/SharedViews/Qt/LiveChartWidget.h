#pragma once

#include <QFont>
#include <QImage>
#include <QPen>
#include <QWidget>

#include "App/Models/LiveChartGeometry.h"

class QPainter;
class QPainterPath;

namespace quillmere {

// The live chart: the recent history of one or more series as lines over a
// sliding window, read in place from the feeds' ring buffers, with gridlines,
// dashed thresholds, a fading fill under the primary series, a dot and value
// label on its newest point, and on pages the time hints and the caption of
// the most severe threshold. The geometry comes from LiveChart::layoutLiveChart;
// this widget only paints it.
//
// Setting the chart's settings does not redraw; the owner calls redraw()
// after setting them and on every new reading. Resizes and appearance
// changes redraw by themselves. Main thread only.
class LiveChartWidget final : public QWidget {
    Q_OBJECT

public:
    explicit LiveChartWidget(QWidget* parent = nullptr);

    LiveChart::Settings& settings() { return settings_; }
    const LiveChart::Settings& settings() const { return settings_; }
    void setSettings(LiveChart::Settings settings) { settings_ = std::move(settings); }

    // Lays the chart out anew from the buffers and repaints it; the spoken
    // summary becomes the accessible name.
    void redraw();

    // The automatic scale's remembered maximum.
    float automaticMaximum() const { return automaticMaximum_; }
    // What the last redraw laid out.
    const LiveChart::Frame& frame() const { return frame_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Strokes `path` with `pen`, a translucent pen through layer_.
    void stroke(QPainter& p, const QPainterPath& path, QPen pen);

    LiveChart::Settings settings_;
    float automaticMaximum_ = 0;
    LiveChart::Frame frame_;
    QFont labelFont_;
    QFont hintFont_;
    QImage layer_;  // kept between paints: it is the chart's size
};

}  // namespace quillmere
