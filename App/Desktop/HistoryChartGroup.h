#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DesignSystem/ThemeMetric.h"
#include "Store/HistoryPoint.h"
#include "Store/SeriesKey.h"

namespace quillmere {

// How the values of one History chart read on its axis, in its legend and in
// its spoken summary.
enum class HistoryFormat { percent, bytes, rate, watts, memoryPressure, thermalPressure, storage };

// The text of one value in a format: fractions as whole percents, memory in
// binary units, rates and free disk space in decimal units, pressure levels by
// name. Never fails; a value that no series produces reads "—".
std::string historyFormatText(HistoryFormat format, double value);

// One line of a History chart: the recorded series, its legend name and its
// opacity over the chart's hue.
struct HistoryLineSpec {
    SeriesKey key;
    std::string name;
    double opacity = 1;

    friend bool operator==(const HistoryLineSpec&, const HistoryLineSpec&) = default;
};

// One History chart: the series drawn together, under one title and hue.
struct HistoryChartGroup {
    std::string id;
    std::string title;
    Theme::Metric metric = Theme::Metric::cpu;
    HistoryFormat format = HistoryFormat::percent;
    std::vector<HistoryLineSpec> lines;

    // The charts of the page in their order; the battery chart comes last and
    // only on a machine with a battery. A chart whose series this machine
    // never records stays, and tells why it stays empty (see
    // HistoryChartData::explain).
    static std::vector<HistoryChartGroup> groups(bool hasBattery);

    friend bool operator==(const HistoryChartGroup&, const HistoryChartGroup&) = default;
};

// One drawn point: a bucket's mean with its minimum-to-maximum band. Points of
// one segment are joined; a gap in the recording starts the next segment.
struct HistoryPlotPoint {
    using Date = std::chrono::system_clock::time_point;

    int id = 0;
    Date date;
    double value = 0;
    double low = 0;
    double high = 0;
    int segment = 0;

    friend bool operator==(const HistoryPlotPoint&, const HistoryPlotPoint&) = default;
};

// A line with its points in time order.
struct HistoryLineData {
    HistoryLineSpec spec;
    std::vector<HistoryPlotPoint> points;

    // metric.field.label of the series; an empty label leaves the final dot.
    std::string identity() const;

    // The point a readout shows for a selected time: the latest point without
    // a time, else the last point at or before it, else the first point.
    std::optional<HistoryPlotPoint> point(std::optional<HistoryPlotPoint::Date> date) const;

    friend bool operator==(const HistoryLineData&, const HistoryLineData&) = default;
};

// A chart with one line per line of its group, in the group's order.
struct HistoryChartData {
    HistoryChartGroup group;
    std::vector<HistoryLineData> lines;
    // Why this machine gives the chart no readings; none when it may.
    std::optional<std::string> unavailableReason = std::nullopt;

    const std::string& id() const { return group.id; }

    // Takes the reason every line's series has in `reasons` (by series, why
    // the machine gives it no readings); none when any line may read.
    void explain(const std::unordered_map<SeriesKey, std::string>& reasons);

    // No line has a point.
    bool isEmpty() const;
    // What an empty chart says instead of a plot: why the machine never has
    // these readings, else that the range holds none.
    std::string emptyText() const;

    // The value axis runs from 0 to this bound: fixed for percents and
    // pressure levels, else a tenth above the highest band, at least 1.1.
    double valueUpperBound() const;

    // At most three marks from lo towards hi on a 1-2-2.5-5 step.
    static std::vector<double> axisValues(double lo, double hi);

    friend bool operator==(const HistoryChartData&, const HistoryChartData&) = default;
};

// Merges buckets into buckets of `width` seconds centred on their middle; the
// mean is weighted by the sample counts. A width of 0 or less changes nothing.
std::vector<HistoryPoint> downsampleHistoryPoints(std::vector<HistoryPoint> points, double width);

// Starts a new segment at every step between recorded points longer than
// `gapLimit` seconds, merges each segment's points at `width` on its own (no
// bucket joins the two sides of a gap), then numbers the points.
std::vector<HistoryPlotPoint> historyPlotPoints(std::vector<HistoryPoint> points, double width,
                                                double gapLimit);

}  // namespace quillmere
