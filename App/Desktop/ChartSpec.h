#pragma once

#include <string>
#include <vector>

#include "App/Models/LiveChartGeometry.h"
#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// The description of a page's live chart: its series, thresholds, scale,
// sampling interval, metric name, value format and widest labels, plus the
// legend the page shows beside it (the chart itself draws no legend).
struct ChartSpec {
    struct LegendItem {
        std::string title;
        DynamicColor color = DynamicColor::fixed({0, 0, 0, 1});
        bool dashed = false;
    };

    std::vector<LiveChart::Series> series;
    std::vector<LiveChart::Threshold> thresholds;
    LiveChart::Scale scale = LiveChart::Scale::fixed(1.0f);
    double interval = 1;
    std::string metricName;
    LiveChart::Format format = LiveChart::percentFormat;
    std::vector<LegendItem> legend;
    std::vector<std::string> widestLabels{"100%"};

    // The chart's settings for a window and a style; the legend stays out.
    LiveChart::Settings settings(double windowSeconds, LiveChart::Style style) const;
};

}  // namespace quillmere
