/*
 * Describes a history chart for assistive technologies, as a spoken summary and as axes with data
 * series. Both walk the same lines and points: the summary takes figures line by line, while the
 * descriptor takes one value range over all lines, since they share the y axis. Times become wall
 * seconds on the way.
 */
#include "App/Pages/HistoryChartDescriptor.h"

#include <algorithm>
#include <limits>

namespace quillmere {

std::string HistoryChartDescriptor::summary() const {
    const HistoryFormat format = chart.group.format;
    std::string text;
    for (const auto& line : chart.lines) {
        // Skipping an empty line also avoids dividing by zero and speaking the infinite starting
        // values below.
        if (line.points.empty()) {
            continue;
        }
        double sum = 0;
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const auto& point : line.points) {
            sum += point.value;
            low = std::min(low, point.value);
            high = std::max(high, point.value);
        }
        // A plain mean over the points: 10, 20 and 60 average 30, whatever time lies between them.
        const double mean = sum / static_cast<double>(line.points.size());
        if (!text.empty()) {
            text += ' ';
        }
        text += line.spec.name + " averaged " + historyFormatText(format, mean) + ", from " +
                historyFormatText(format, low) + " to " + historyFormatText(format, high) + ".";
    }
    return text;
}

ChartDescriptor HistoryChartDescriptor::makeChartDescriptor(
    std::function<std::string(double)> timeText) const {
    ChartDescriptor descriptor;
    descriptor.title = chart.group.title;
    descriptor.summary = summary();

    const double start = wallSeconds(domain.lower);
    descriptor.x.title = "Time";
    descriptor.x.lower = start;
    // Keeps the axis at least one second wide, even for an empty or reversed domain: 100 to 100
    // becomes 100 to 101.
    descriptor.x.upper = std::max(wallSeconds(domain.upper), start + 1);
    descriptor.x.valueDescription = std::move(timeText);

    bool any = false;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const auto& line : chart.lines) {
        ChartSeriesDescriptor series;
        series.name = line.spec.name;
        series.points.reserve(line.points.size());
        for (const auto& point : line.points) {
            series.points.push_back({wallSeconds(point.date), point.value});
            low = std::min(low, point.value);
            high = std::max(high, point.value);
            any = true;
        }
        // A line without points still adds an empty series here, although the summary leaves it
        // out.
        descriptor.series.push_back(std::move(series));
    }
    descriptor.y.title = chart.group.title;
    descriptor.y.lower = any ? low : 0;
    // The range spans at least 1, so a flat line at 5 gets 5 to 6. Without points the axis runs
    // from 0 to 1, and the infinities stay out.
    descriptor.y.upper = any ? std::max(high, low + 1) : 1;
    // The format is captured by value, so the function does not depend on this object staying
    // alive.
    descriptor.y.valueDescription = [format = chart.group.format](double value) {
        return historyFormatText(format, value);
    };
    return descriptor;
}

}  // namespace quillmere
