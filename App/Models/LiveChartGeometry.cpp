/*
 * Computes where the parts of a live chart go, and the sentence spoken for it, without painting
 * anything. layoutLiveChart drives the rest: it fixes the plot area, takes the newest timestamp as
 * the right edge, settles the vertical scale, then places thresholds, hints, series lines and the
 * newest value's dot and label. The scale must be known before thresholds and lines, as both are
 * placed by their share of it. The automatic maximum belongs to the caller and is carried from one
 * layout to the next, so the scale does not jump with small changes.
 */
#include "App/Models/LiveChartGeometry.h"

#include <algorithm>
#include <cmath>

#include "Core/DisplayValue.h"
#include "DesignSystem/Theme.h"
#include "Platform/CountText.h"

namespace quillmere::LiveChart {

namespace {

constexpr double nanosPerSecond = 1e9;

// Where a value sits between the bottom (0) and the top (1) of the plot.
double heightFraction(double value, double maximum) {
    // Callers test for a maximum above 0 before dividing. Values off the scale are held at the
    // edge: 150 of 100 gives 1.
    return std::clamp(value / maximum, 0.0, 1.0);
}

void append(std::string& text, const std::string& separator, const std::string& part) {
    if (!text.empty()) {
        text += separator;
    }
    text += part;
}

}  // namespace

std::string percentFormat(float value) {
    return DisplayValue::fromFraction(value).text();
}

// A page also gives up a strip at the bottom for the hint line. A 200 by 100 page with a hint
// height of 12 gets y 20, height 76 and width 196.5. Small views can yield a negative size, which
// layoutLiveChart tests for.
LayoutRect plotRect(double width, double height, Style style, double hintLineHeight) {
    LayoutRect plot{0, 0, width, height};
    plot = plot.insetBy(0, style == Style::sparkline ? 1.5 : 4);
    if (style == Style::page) {
        const double strip = hintLineHeight + 4;
        plot.y += strip;
        plot.height -= strip;
    }
    // Room for the end dot at the right edge.
    plot.width -= 3.5;
    return plot;
}

std::vector<double> gridLineYs(const LayoutRect& plot, double lineWidth) {
    std::vector<double> ys;
    for (int k = 0; k < Theme::Chart::gridlineCount; ++k) {
        ys.push_back(roundHalfAway(plot.minY() + plot.height * k / 2) + lineWidth / 2);
    }
    return ys;
}

// Time is taken from the readings, not from a clock, so the chart moves only when a newer reading
// arrives, and a series that lags behind ends left of the right edge. Without readings the result
// is 0.
std::uint64_t timeOrigin(const std::vector<Series>& series) {
    std::uint64_t now = 0;
    for (const Series& s : series) {
        if (s.history != nullptr) {
            if (const auto last = s.history->last()) {
                now = std::max(now, last->timestamp);
            }
        }
    }
    return now;
}

float windowPeak(const std::vector<Series>& series, std::uint64_t now, double windowSeconds) {
    const double window = windowSeconds * nanosPerSecond;
    // Held at 0 when the window reaches back past time zero, since the unsigned subtraction would
    // wrap.
    const std::uint64_t since =
        static_cast<double>(now) > window ? now - static_cast<std::uint64_t>(window) : 0;
    float peak = 0;
    bool found = false;
    for (const Series& s : series) {
        if (s.history == nullptr) {
            continue;
        }
        s.history->forEach([&](std::uint64_t timestamp, float value) {
            if (timestamp >= since && std::isfinite(value)) {
                // The first value replaces the initial 0, so a window holding just -5 and -3 peaks
                // at -3.
                peak = found ? std::max(peak, value) : value;
                found = true;
            }
        });
    }
    return found ? peak : 0;
}

// Keeps the current maximum while the peak fills 40 to 100 percent of it; otherwise takes the next
// 1, 2 or 5 times a power of ten. From 1000, a peak of 1200 gives 2000; 900 then keeps 2000 (0.4 *
// 2000 = 800), while 700 drops back to 1000. Without a positive peak the scale is at least 1000.
float niceMaximum(float peak, float current) {
    if (!std::isfinite(peak)) {
        peak = 0;
    }
    if (current > 0 && 0.4f * current <= peak && peak <= current) {
        return current;
    }
    if (peak > 0) {
        const float d = std::pow(10.0f, std::floor(std::log10(peak)));
        for (const float step : {1.0f, 2.0f, 5.0f, 10.0f}) {
            if (d * step >= peak) {
                return d * step;
            }
        }
        return d * 10.0f;
    }
    return current <= 1000.0f ? 1000.0f : current;
}

// Needs the history oldest first, because gaps are measured from the previous point kept. A
// reading 15 s old in a 60 s window lies a quarter of the plot width left of the right edge.
SeriesPaths seriesPaths(const MetricRingBuffer& history, const LayoutRect& plot, std::uint64_t now,
                        double windowSeconds, double interval, float maximum) {
    const double window = windowSeconds * nanosPerSecond;
    const double gap = interval * Theme::Chart::gapFactor * nanosPerSecond;
    SeriesPaths paths;
    std::uint64_t previousTimestamp = 0;
    history.forEach([&](std::uint64_t timestamp, float value) {
        // The test for a later timestamp comes first, as now - timestamp would wrap. A skipped
        // reading leaves previousTimestamp alone, so the line runs across it if its neighbours are
        // close enough in time.
        if (timestamp > now || static_cast<double>(now - timestamp) > window ||
            !std::isfinite(value)) {
            return;
        }
        const double age = static_cast<double>(now - timestamp) / nanosPerSecond;
        const double x = plot.maxX() - (age / windowSeconds) * plot.width;
        const double y =
            maximum > 0 ? plot.minY() + heightFraction(value, maximum) * plot.height : plot.minY();
        const bool joins =
            paths.pointCount > 0 && static_cast<double>(timestamp - previousTimestamp) <= gap;
        if (!joins) {
            paths.segments.emplace_back();
        }
        paths.segments.back().push_back({x, y});
        paths.lastPoint = LayoutPoint{x, y};
        previousTimestamp = timestamp;
        ++paths.pointCount;
    });
    return paths;
}

// Seconds are cut and minutes rounded: 119.9 gives 119 s, 120 gives 2 min and 150 gives 3 min.
std::string windowLabel(double windowSeconds) {
    const std::string minus = "\xE2\x88\x92";  // U+2212 MINUS SIGN
    if (windowSeconds < 120) {
        return minus + std::to_string(static_cast<long long>(std::trunc(windowSeconds))) + " s";
    }
    return minus + std::to_string(static_cast<long long>(roundHalfAway(windowSeconds / 60))) +
           " min";
}

// The label's right edge meets the dot's, unless that would push it past the plot's left edge. It
// sits above the point and flips below when too high: with the plot's top at 96, a point at 90 and
// height 14, 108.5 exceeds 100, so y becomes 71.5.
LayoutRect valueLabelFrame(LayoutPoint point, double labelWidth, double labelHeight,
                           const LayoutRect& plot) {
    const double dotRadius = Theme::Chart::dotDiameter / 2;
    const double x = std::max(point.x + dotRadius - labelWidth, plot.minX());
    double y = point.y + 4.5;
    if (y + labelHeight > plot.maxY() + 4) {
        y = point.y - 4.5 - labelHeight;
    }
    return {x, std::max(y, 0.0), labelWidth, labelHeight};
}

std::string spokenSummary(const Settings& settings) {
    const auto primary = std::find_if(settings.series.begin(), settings.series.end(),
                                      [](const Series& s) { return s.isPrimary; });
    if (primary == settings.series.end() || primary->history == nullptr ||
        primary->history->isEmpty()) {
        return settings.metricName + " chart, no data";
    }
    const MetricRingBuffer& history = *primary->history;
    const MetricRingBuffer::Entry newest = *history.last();
    const std::string current = settings.format(newest.value);
    const std::uint64_t minute = 60 * static_cast<std::uint64_t>(nanosPerSecond);
    const std::uint64_t since = newest.timestamp >= minute ? newest.timestamp - minute : 0;
    // The first reading met within the last minute is the oldest one, given oldest-first order.
    std::optional<MetricRingBuffer::Entry> oldest;
    history.forEach([&](std::uint64_t timestamp, float value) {
        if (!oldest && timestamp >= since) {
            oldest = MetricRingBuffer::Entry{value, timestamp};
        }
    });
    // With a single reading in that minute there is nothing to compare, so no trend is spoken.
    if (!oldest || oldest->timestamp >= newest.timestamp) {
        return settings.metricName + " at " + current;
    }
    const float p = oldest->value;
    const long long seconds = static_cast<long long>(
        roundHalfAway(static_cast<double>(newest.timestamp - oldest->timestamp) / nanosPerSecond));
    const char* trend = newest.value > p ? "up from" : newest.value < p ? "down from" : "steady at";
    // The age is already rounded, so 49.4 s is spoken as 49 seconds and 49.6 s as a minute.
    const std::string age = seconds < 50 ? countText(seconds, "second", "seconds") + " ago"
                                         : std::string("a minute ago");
    return settings.metricName + " at " + current + ", " + trend + " " + settings.format(p) + " " +
           age;
}

// Joins up to three parts with ". ": the summary, the named secondary series that have readings,
// and the threshold labels. Empty parts add no separator.
std::string spokenText(const Settings& settings) {
    std::string text = spokenSummary(settings);
    std::string secondaries;
    for (const Series& s : settings.series) {
        if (!s.isPrimary && s.name && s.history != nullptr && !s.history->isEmpty()) {
            append(secondaries, ", ", *s.name + " at " + settings.format(s.history->last()->value));
        }
    }
    if (!secondaries.empty()) {
        append(text, ". ", secondaries);
    }
    std::string thresholds;
    for (std::size_t i = 0; i < settings.thresholds.size(); ++i) {
        thresholds += (i == 0 ? "" : ", ") + settings.thresholds[i].label;
    }
    if (!settings.thresholds.empty()) {
        append(text, ". ", thresholds);
    }
    return text;
}

Frame layoutLiveChart(const Settings& settings, double width, double height, double gridLineWidth,
                      const Metrics& metrics, float& automaticMaximum) {
    Frame frame;
    frame.plot = plotRect(width, height, settings.style, metrics.hintLineHeight);
    const LayoutRect& plot = frame.plot;
    // Written as negated comparisons so that NaN sizes stop here too. automaticMaximum is then
    // left as it was.
    if (!(plot.height > 0) || !(plot.width > 0)) {
        return frame;
    }
    frame.hasArea = true;
    const bool bare = settings.style == Style::sparkline;
    if (!bare) {
        frame.gridYs = gridLineYs(plot, gridLineWidth);
    }

    const std::uint64_t now = timeOrigin(settings.series);
    if (settings.scale.automatic) {
        // The old maximum goes in and the new one comes out, so the caller must keep this variable
        // between layouts. A fixed scale does not touch it.
        automaticMaximum =
            niceMaximum(windowPeak(settings.series, now, settings.windowSeconds), automaticMaximum);
        frame.maximum = automaticMaximum;
    } else {
        frame.maximum = settings.scale.maximum;
    }
    const float maximum = frame.maximum;

    // Threshold lines, coloured after the most severe; its caption on pages.
    const Threshold* severest = nullptr;
    for (const Threshold& t : settings.thresholds) {
        // The strict comparison lets the first of equally severe thresholds win.
        if (severest == nullptr || rawValue(t.level) > rawValue(severest->level)) {
            severest = &t;
        }
    }
    if (severest != nullptr) {
        frame.thresholdLevel = severest->level;
    }
    if (!bare && maximum > 0) {
        for (const Threshold& t : settings.thresholds) {
            if (std::isfinite(t.value)) {
                // A threshold above the maximum is drawn at the plot's top edge.
                frame.thresholdYs.push_back(
                    roundHalfAway(plot.minY() + plot.height * heightFraction(t.value, maximum)) +
                    0.5);
            }
        }
        if (settings.style == Style::page && severest != nullptr &&
            std::isfinite(severest->value)) {
            const double h = metrics.hintLineHeight;
            const double y = plot.minY() + plot.height * heightFraction(severest->value, maximum);
            const double bottom = y + 2 + h > plot.maxY() ? y - 2 - h : y + 2;
            frame.thresholdCaption = Frame::Caption{
                severest->label, severest->level, {plot.minX(), bottom, plot.width / 2, h}};
        }
    }

    if (settings.style == Style::page) {
        const double h = metrics.hintLineHeight;
        frame.startHint = LayoutRect{plot.minX(), 0, plot.width / 2, h};
        frame.endHint = LayoutRect{plot.maxX() - plot.width / 2, 0, plot.width / 2, h};
        frame.startHintText = windowLabel(settings.windowSeconds);
    }

    for (std::size_t i = 0; i < settings.series.size(); ++i) {
        const Series& s = settings.series[i];
        if (s.history == nullptr) {
            continue;
        }
        // The series index is stored with the line, because series without a history are skipped
        // and positions in the two lists can differ.
        frame.lines.push_back(
            {seriesPaths(*s.history, plot, now, settings.windowSeconds, settings.interval, maximum),
             i});
        if (!s.isPrimary) {
            continue;
        }
        // The last primary series keeps the fill, dot and label.
        const SeriesPaths& paths = frame.lines.back().paths;
        frame.fillLine = frame.lines.size() - 1;
        // Cleared first, so a later primary series without points does not keep an earlier one's
        // dot and label.
        frame.dot.reset();
        frame.valueLabel.reset();
        if (paths.pointCount == 0 || s.history->isEmpty()) {
            continue;
        }
        const LayoutPoint p = *paths.lastPoint;
        const double d = Theme::Chart::dotDiameter;
        frame.dot = LayoutRect{p.x - d / 2, p.y - d / 2, d, d};
        if (!bare) {
            const std::string text = settings.format(s.history->last()->value);
            const double textWidth = metrics.labelTextWidth ? metrics.labelTextWidth(text) : 0;
            // Rounded up to a whole width before the insets are added on both sides; without a
            // measuring function the text counts as 0 wide.
            const double w = std::ceil(textWidth) + 2 * Theme::Chart::labelInset;
            const double h = metrics.labelLineHeight + 3;
            frame.valueLabel = Frame::Label{text, valueLabelFrame(p, w, h, plot)};
        }
    }
    frame.spokenText = spokenText(settings);
    return frame;
}

}  // namespace quillmere::LiveChart
