/*
 * Sets out the history page's charts and turns recorded points into what they draw.
 * HistoryChartGroup::groups names the series to read; historyPlotPoints sorts the points read,
 * cuts them at recording gaps and merges each run through downsampleHistoryPoints, and
 * HistoryChartData derives the axis bound and empty-chart text from the resulting lines. No state
 * is shared between calls, but explain stores the reason that emptyText reads, so it has to run
 * first for that reason to show.
 */
#include "App/Desktop/HistoryChartGroup.h"

#include <algorithm>
#include <cmath>

#include "Core/ByteScale.h"
#include "Core/DisplayValue.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr const char* emDash = "\xE2\x80\x94";

SeriesKey key(std::string metric, std::string field, std::string unit, double scale,
              std::string label = {}) {
    return SeriesKey{std::move(metric), std::move(field), std::move(label), std::move(unit), scale};
}

// The index is not checked. The table below passes 0 to 2, so the theme must supply at least three
// opacities.
double opacity(std::size_t index) { return Theme::Chart::segmentOpacities[index]; }

}  // namespace

std::string historyFormatText(HistoryFormat format, double value) {
    switch (format) {
        case HistoryFormat::percent:
            return DisplayValue::fromFraction(static_cast<float>(value)).text();
        case HistoryFormat::bytes:
            return DisplayValue::fromBytes(value, ByteScale::binary).text();
        case HistoryFormat::rate:
            return DisplayValue::fromByteRate(value, ByteScale::decimal).text();
        case HistoryFormat::watts:
            return DisplayValue::fromWatts(value).text();
        case HistoryFormat::storage:
            return DisplayValue::fromBytes(value, ByteScale::decimal).text();
        case HistoryFormat::memoryPressure: {
            // Tested before rounding, because NaN fails both comparisons below and would read as
            // "Critical".
            if (!std::isfinite(value)) {
                return emDash;
            }
            // A bucket's mean can fall between levels, so the nearest one is named: 0.4 reads
            // "Normal", 0.5 "Warning" and 1.5 "Critical".
            const double level = std::round(value);
            if (level <= 0) {
                return "Normal";
            }
            return level < 2 ? "Warning" : "Critical";
        }
        case HistoryFormat::thermalPressure: {
            if (!std::isfinite(value)) {
                return emDash;
            }
            static constexpr const char* names[] = {"Nominal", "Moderate", "Heavy", "Trapping",
                                                    "Sleeping"};
            // Rounding comes before the range test, so 4.4 still reads "Sleeping" while 4.5
            // becomes 5 and reads as a dash. The test keeps the index within the five names.
            const double level = std::round(value);
            if (level < 0 || level > 4) {
                return emDash;
            }
            return names[static_cast<int>(level)];
        }
    }
    return emDash;
}

std::vector<HistoryChartGroup> HistoryChartGroup::groups(bool hasBattery) {
    using Theme::Metric;
    // HistoryPageModel::readings looks up four of these series by keys it spells out again (CPU
    // total, system power, battery charge, thermal pressure), so a change to one of those keys
    // must be made there too.
    std::vector<HistoryChartGroup> groups{
        {"cpu",
         "CPU",
         Metric::cpu,
         HistoryFormat::percent,
         {{key("cpu", "total", "fraction", 0.0001), "Total", opacity(0)},
          {key("cpu", "user", "fraction", 0.0001), "User", opacity(1)},
          {key("cpu", "system", "fraction", 0.0001), "System", opacity(2)}}},
        {"clusters",
         "CPU Clusters",
         Metric::cpu,
         HistoryFormat::percent,
         {{key("cpu-clusters", "active", "fraction", 0.0001, "performance"), "P-Cores", 1.0},
          {key("cpu-clusters", "active", "fraction", 0.0001, "efficiency"), "E-Cores", 0.55}}},
        {"gpu",
         "GPU",
         Metric::gpu,
         HistoryFormat::percent,
         {{key("gpu", "active", "fraction", 0.0001), "Active", 1.0}}},
        {"memory",
         "Memory",
         Metric::memory,
         HistoryFormat::bytes,
         {{key("memory", "used", "bytes", 1.0), "Used", 1.0},
          {key("memory", "compressed", "bytes", 1.0), "Compressed", 0.55}}},
        {"memory-pressure",
         "Memory Pressure",
         Metric::memory,
         HistoryFormat::memoryPressure,
         {{key("memory", "pressure", "level", 1.0), "Pressure", 1.0}}},
        {"network",
         "Network",
         Metric::network,
         HistoryFormat::rate,
         {{key("network", "in", "bytes/s", 1.0), "Download", 1.0},
          {key("network", "out", "bytes/s", 1.0), "Upload", 0.55}}},
        {"disk",
         "Disk",
         Metric::disk,
         HistoryFormat::rate,
         {{key("disk", "read", "bytes/s", 1.0), "Read", 1.0},
          {key("disk", "write", "bytes/s", 1.0), "Write", 0.55}}},
        {"disk-free",
         "Free Space on Root (/)",
         Metric::disk,
         HistoryFormat::storage,
         {{key("disk", "free", "bytes", 1.0, "startup"), "Free", 1.0}}},
        {"power",
         "Power",
         Metric::power,
         HistoryFormat::watts,
         {{key("power", "system", "watts", 0.001), "System", opacity(0)},
          {key("power", "cpu", "watts", 0.001), "CPU", opacity(1)},
          {key("power", "gpu", "watts", 0.001), "GPU", opacity(2)}}},
        {"thermal",
         "Thermal Pressure",
         Metric::sensors,
         HistoryFormat::thermalPressure,
         {{key("thermal", "pressure", "level", 1.0), "Pressure", 1.0}}},
    };
    if (hasBattery) {
        groups.push_back({"battery",
                          "Battery",
                          Metric::power,
                          HistoryFormat::percent,
                          {{key("battery", "charge", "fraction", 0.0001), "Charge", 1.0}}});
    }
    return groups;
}

// Unit and scale are left out, so two series that differ only there share an identity. The P-Cores
// line gives "cpu-clusters.active.performance".
std::string HistoryLineData::identity() const {
    return spec.key.metric + "." + spec.key.field + "." + spec.key.label;
}

std::optional<HistoryPlotPoint> HistoryLineData::point(
    std::optional<HistoryPlotPoint::Date> date) const {
    if (points.empty()) {
        return std::nullopt;
    }
    if (!date) {
        return points.back();
    }
    // Walking back from the newest point relies on time order. With points at 10, 20 and 30 s, a
    // selection at 25 gives the one at 20, and a selection at 5 falls through to the first.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (it->date <= *date) {
            return *it;
        }
    }
    return points.front();
}

bool HistoryChartData::isEmpty() const {
    // Also true for a chart without lines, as all_of holds on an empty range.
    return std::all_of(lines.begin(), lines.end(),
                       [](const HistoryLineData& line) { return line.points.empty(); });
}

// Walks the group's lines, not the loaded ones, so it needs no points. One line without a reason
// clears what earlier lines set; where reasons differ, the first line's is kept.
void HistoryChartData::explain(const std::unordered_map<SeriesKey, std::string>& reasons) {
    unavailableReason.reset();
    for (const auto& line : group.lines) {
        const auto found = reasons.find(line.key);
        if (found == reasons.end()) {
            unavailableReason.reset();
            return;
        }
        if (!unavailableReason) {
            unavailableReason = found->second;
        }
    }
}

std::string HistoryChartData::emptyText() const {
    return unavailableReason.value_or("No readings in this range");
}

double HistoryChartData::valueUpperBound() const {
    switch (group.format) {
        case HistoryFormat::percent:
            return 1;
        case HistoryFormat::memoryPressure:
            return 2;
        case HistoryFormat::thermalPressure:
            return 4;
        default:
            break;
    }
    bool any = false;
    double peak = 0;
    for (const auto& line : lines) {
        // The top of the band counts, not the mean, so the band fits under the bound. Infinite and
        // NaN highs are passed over, as they give no usable peak.
        for (const auto& p : line.points) {
            if (std::isfinite(p.high)) {
                peak = any ? std::max(peak, p.high) : p.high;
                any = true;
            }
        }
    }
    if (!any) {
        return 1.1;
    }
    // A peak of 200 gives 220. One of 0.4 is raised to 1 first and gives 1.1, the same bound as a
    // chart without readings.
    return std::max(peak, 1.0) * 1.1;
}

std::vector<double> HistoryChartData::axisValues(double lo, double hi) {
    const double span = hi - lo;
    // Written as a negation so that NaN is caught too. A zero or negative span has no usable
    // logarithm below.
    if (!(span > 0) || !std::isfinite(span)) {
        return {lo};
    }
    const double half = span / 2;
    const double p = std::pow(10.0, std::floor(std::log10(half)));
    double step = 10 * p;
    // Picks the smallest step of at least half the span, so two steps reach hi and three marks are
    // enough. For 0 to 220, half is 110 and p is 100: 100 is too small, 200 fits, and the marks
    // are 0 and 200. For 0 to 4 the step is 2 and the marks are 0, 2 and 4.
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * p >= half) {
            step = factor * p;
            break;
        }
    }
    std::vector<double> marks;
    // A thousandth of a step of slack keeps a last mark that rounding pushed just past hi.
    const double limit = hi + step / 1000;
    for (int i = 0; i < 3; ++i) {
        const double mark = lo + i * step;
        if (mark > limit) {
            break;
        }
        marks.push_back(mark);
    }
    return marks;
}

std::vector<HistoryPoint> downsampleHistoryPoints(std::vector<HistoryPoint> points, double width) {
    if (!(width > 0) || points.empty()) {
        return points;
    }
    // The loop below compares neighbours only, so unsorted input could yield the same bucket
    // twice.
    std::stable_sort(points.begin(), points.end(),
                     [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; });
    std::vector<HistoryPoint> merged;
    merged.reserve(points.size());
    std::size_t i = 0;
    while (i < points.size()) {
        const double bucket = std::floor(points[i].time / width);
        float low = points[i].min;
        float high = points[i].max;
        double weighted = 0;
        std::int64_t count = 0;
        std::size_t j = i;
        for (; j < points.size() && std::floor(points[j].time / width) == bucket; ++j) {
            low = std::min(low, points[j].min);
            high = std::max(high, points[j].max);
            // A mean of 10 from one sample and a mean of 20 from three give 70 / 4 = 17.5, where a
            // plain mean of the two would give 15.
            weighted += static_cast<double>(points[j].avg) * static_cast<double>(points[j].count);
            count += points[j].count;
        }
        // A bucket whose counts add up to 0 is divided by 1 instead of by zero.
        const double average = weighted / static_cast<double>(std::max<std::int64_t>(count, 1));
        merged.push_back(HistoryPoint{width * bucket + width / 2, low, static_cast<float>(average),
                                      high, count});
        i = j;
    }
    return merged;
}

std::vector<HistoryPlotPoint> historyPlotPoints(std::vector<HistoryPoint> points, double width,
                                                double gapLimit) {
    std::stable_sort(points.begin(), points.end(),
                     [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; });
    // Gaps are found between the recorded points, before they are merged:
    // merging moves each point to its bucket's middle, which can bring the
    // two sides of a gap closer than the limit (a 46 s gap between 5 s
    // buckets can become 45 s), and a bucket must never join both sides. So
    // each run between gaps is merged on its own, and the same downtime is a
    // gap in every range with the same limit.
    std::vector<HistoryPlotPoint> out;
    out.reserve(points.size());
    int segment = 0;
    std::size_t begin = 0;
    while (begin < points.size()) {
        std::size_t end = begin + 1;
        // The test is strict: with a limit of 45 s, a step of 45 s stays in the run and one of 46
        // s ends it.
        while (end < points.size() && !(points[end].time - points[end - 1].time > gapLimit)) {
            ++end;
        }
        const auto merged = downsampleHistoryPoints(
            std::vector<HistoryPoint>(points.begin() + static_cast<std::ptrdiff_t>(begin),
                                      points.begin() + static_cast<std::ptrdiff_t>(end)),
            width);
        for (const HistoryPoint& p : merged) {
            const auto date =
                HistoryPlotPoint::Date(std::chrono::duration_cast<HistoryPlotPoint::Date::duration>(
                    std::chrono::duration<double>(p.time)));
            // The id is the position in the whole output, so it runs on across segments instead of
            // restarting at 0.
            out.push_back(
                HistoryPlotPoint{static_cast<int>(out.size()), date, p.avg, p.min, p.max, segment});
        }
        ++segment;
        begin = end;
    }
    return out;
}

}  // namespace quillmere
