#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/LayoutRect.h"
#include "Core/MetricRingBuffer.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// The live chart without the painting: what it shows (series over the feeds'
// ring buffers, thresholds, scale, window) and the arithmetic that turns it
// into lines, fills, the end marker, captions and the spoken summary. The
// chart widget keeps one of these settings, asks `layoutLiveChart` for a frame
// on every paint and draws that frame.
//
// Coordinates have their origin at the bottom-left of the chart, y upwards.
// Timestamps are monotonic nanoseconds, as the ring buffers hold them.
// Readings that are not finite numbers are treated as missing: they draw no
// point and never decide the automatic scale, so one bad reading cannot
// flatten the chart for as long as it stays in the window.
namespace LiveChart {

// Look of the chart: the popovers' compact chart, the pages' chart with time
// hints and a threshold caption, or a bare line.
enum class Style { standard, page, sparkline };

// How the vertical maximum is found: a fixed maximum, or the automatic nice
// number over what the window shows.
struct Scale {
    bool automatic = false;
    float maximum = 1;

    static Scale fixed(float maximum) { return {false, maximum}; }
    static Scale automaticScale() { return {true, 0}; }

    friend bool operator==(const Scale& a, const Scale& b) {
        return a.automatic == b.automatic && (a.automatic || a.maximum == b.maximum);
    }
};

// A dashed horizontal reference line.
struct Threshold {
    float value = 0;
    StatusLevel level = StatusLevel::normal;
    std::string label;  // caption and spoken text

    friend bool operator==(const Threshold&, const Threshold&) = default;
};

// One line of the chart over a feed's history. The chart reads the buffer in
// place and never copies it; whoever builds the series keeps the feed (and so
// the buffer) alive for as long as the chart shows it.
struct Series {
    const MetricRingBuffer* history = nullptr;
    DynamicColor color = DynamicColor::fixed({0, 0, 0, 1});
    bool isPrimary = false;                   // gets the fill, end dot, label and summary
    std::optional<std::vector<double>> dash;  // none draws solid
    std::optional<std::string> name;          // spoken name of a secondary series
};

using Format = std::function<std::string(float)>;

// The whole-percent text of a 0...1 fraction ("42%").
std::string percentFormat(float value);

struct Settings {
    std::vector<Series> series;
    std::vector<Threshold> thresholds;
    Scale scale = Scale::fixed(1.0f);
    Style style = Style::standard;
    double interval = 1;  // seconds between samples; sets the gap threshold
    Format format = percentFormat;
    std::string metricName;
    double windowSeconds = 60;
    // The widest texts the format produces; kept so callers can say it, not
    // read by the layout.
    std::vector<std::string> widestLabels{"100%"};
};

// What the layout needs measured in the chart's fonts.
struct Metrics {
    double hintLineHeight = 13;   // ceil(ascent + descent) of the hint font
    double labelLineHeight = 14;  // ceil(ascent + descent) of the label font
    std::function<double(const std::string&)> labelTextWidth;  // in the label font
};

// The plot rectangle of a chart `width` x `height` in a style.
LayoutRect plotRect(double width, double height, Style style, double hintLineHeight);

// The y of each of the three gridlines for a line width.
std::vector<double> gridLineYs(const LayoutRect& plot, double lineWidth);

// The newest timestamp over all series, 0 when every buffer is empty.
std::uint64_t timeOrigin(const std::vector<Series>& series);

// The largest finite reading of any series stamped within the window that
// ends at `now`; 0 when there is none.
float windowPeak(const std::vector<Series>& series, std::uint64_t now, double windowSeconds);

// The automatic maximum for a peak, given the one chosen last: kept while the
// peak stays within 0.4 to 1 of it, else the next 1, 2, 5 or 10 step; 1000
// (or a larger current maximum) when the peak is not above 0 or not finite.
float niceMaximum(float peak, float current);

// One segment of a series: its points, oldest first; the fill closes each
// segment down to the bottom of the plot.
struct SeriesPaths {
    std::vector<std::vector<LayoutPoint>> segments;
    std::optional<LayoutPoint> lastPoint;
    int pointCount = 0;
};
SeriesPaths seriesPaths(const MetricRingBuffer& history, const LayoutRect& plot, std::uint64_t now,
                        double windowSeconds, double interval, float maximum);

// "−59 s" below two minutes, else "−5 min".
std::string windowLabel(double windowSeconds);

// The value label beside the end dot at `point`, `labelSize` big.
LayoutRect valueLabelFrame(LayoutPoint point, double labelWidth, double labelHeight,
                           const LayoutRect& plot);

// The spoken summary of the primary series ("CPU at 42%, up from 30% 12
// seconds ago").
std::string spokenSummary(const Settings& settings);

// The whole accessibility text: summary, secondary series, thresholds.
std::string spokenText(const Settings& settings);

// Everything one paint draws.
struct Frame {
    bool hasArea = false;  // without area nothing is drawn
    LayoutRect plot;
    std::vector<double> gridYs;
    float maximum = 0;
    std::vector<double> thresholdYs;
    std::optional<StatusLevel> thresholdLevel;  // colour of the threshold lines
    struct Caption {
        std::string text;
        StatusLevel level;
        LayoutRect frame;
    };
    std::optional<Caption> thresholdCaption;
    struct Line {
        SeriesPaths paths;
        std::size_t seriesIndex;
    };
    std::vector<Line> lines;
    std::optional<std::size_t> fillLine;  // index into `lines` of the filled series
    std::optional<LayoutRect> dot;
    struct Label {
        std::string text;
        LayoutRect frame;
    };
    std::optional<Label> valueLabel;
    std::optional<LayoutRect> startHint;  // with windowLabel(...)
    std::optional<LayoutRect> endHint;    // with "now"
    std::string startHintText;
    std::string spokenText;
};

// Lays out one paint. `automaticMaximum` is the chart's remembered automatic
// maximum; the automatic scale reads and updates it.
Frame layoutLiveChart(const Settings& settings, double width, double height, double gridLineWidth,
                      const Metrics& metrics, float& automaticMaximum);

}  // namespace LiveChart

}  // namespace quillmere
