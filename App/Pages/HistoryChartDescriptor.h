#pragma once

#include <functional>
#include <string>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryPageModel.h"

namespace quillmere {

// What assistive technologies learn about one History chart: both axes with
// their ranges and how a value on them reads, one series per line with its
// points, a title and a spoken summary. The chart card hands the summary to
// the accessibility tree as its description; the series stay available for
// an audio graph.

struct ChartAxisDescriptor {
    std::string title;
    double lower = 0;
    double upper = 1;
    // How a value on this axis reads aloud.
    std::function<std::string(double)> valueDescription;
};

struct ChartDataPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartDataPoint&, const ChartDataPoint&) = default;
};

struct ChartSeriesDescriptor {
    std::string name;
    bool isContinuous = true;
    std::vector<ChartDataPoint> points;
};

struct ChartDescriptor {
    std::string title;
    std::string summary;
    ChartAxisDescriptor x;
    ChartAxisDescriptor y;
    std::vector<ChartSeriesDescriptor> series;
};

// The descriptor of one chart card over the model's time domain. It reads the
// buckets' averages only, not their minimum-to-maximum bands.
struct HistoryChartDescriptor {
    HistoryChartData chart;
    DateSpan domain;

    // `timeText` reads wall seconds as a time of day (the view's formatter).
    ChartDescriptor makeChartDescriptor(std::function<std::string(double)> timeText) const;

    // The lines' summaries joined by spaces: "Total averaged 12%, from 3% to
    // 41%." for each line that has points.
    std::string summary() const;
};

}  // namespace quillmere
