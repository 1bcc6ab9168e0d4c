/*
 * Builds sample history cards and event strips and registers them by name with the gallery. One
 * invented day of readings goes from day() through chartFor, which turns it into plot points, to
 * card, which makes the widget; strip does the same for a list of events. All share a fixed end
 * time and one 24-hour domain, but the hours of readings, bands, selection and events are written
 * separately and have to be kept in step by hand.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryPageModel.h"
#include "App/Pages/Qt/EventStrip.h"
#include "App/Pages/Qt/HistoryChartCard.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// This and the day's start are both multiples of 120, so readings two minutes apart each start a
// bucket of their own when chartFor merges at 120 s.
constexpr double end = 1'700'000'400;  // a weekday evening

// A day of a laptop: a night's sleep (no readings), a busy afternoon with a
// throttling episode and a slow memory leak.
PointsBySeries day() {
    PointsBySeries points;
    const auto add = [&](const SeriesKey& key, auto value) {
        auto& list = points[key];
        for (double t = end - 86400; t < end; t += 120) {
            const double hour = std::fmod((t - (end - 86400)) / 3600, 24);
            // Skipping these readings leaves about seven hours without points, far over the 300 s
            // gap limit in chartFor, so the lines break here.
            if (hour > 2 && hour < 9) {
                continue;  // asleep
            }
            const float v = static_cast<float>(value(hour));
            // The band reaches well above the average: the CPU total peaks near 0.76, below the
            // 0.9 alert line, but its maximum there is about 1.02 and crosses it.
            list.push_back({t, v * 0.7f, v, v * 1.35f, 12});
        }
    };
    const auto groups = HistoryChartGroup::groups(true);
    add(groups[0].lines[0].key, [](double h) { return 0.18 + 0.12 * std::sin(h) + (h > 15 && h < 16 ? 0.5 : 0); });
    add(groups[0].lines[1].key, [](double h) { return 0.11 + 0.08 * std::sin(h) + (h > 15 && h < 16 ? 0.35 : 0); });
    add(groups[0].lines[2].key, [](double h) { return 0.05 + 0.02 * std::cos(h); });
    add(groups[3].lines[0].key, [](double h) { return (9 + h * 0.12) * (1 << 30); });
    add(groups[3].lines[1].key, [](double h) { return (1 + h * 0.05) * (1 << 30); });
    add(groups[9].lines[0].key, [](double h) { return h > 15 && h < 16 ? 2 : (h > 14 && h < 17 ? 1 : 0); });
    return points;
}

DateSpan domain() { return {dateOfWallSeconds(end - 86400), dateOfWallSeconds(end)}; }

std::vector<DateSpan> bands() {
    // Starts at hour 15 and lasts 40 minutes, inside the CPU and thermal peak that day() puts
    // between 15 and 16, and close to the strip's throttling event of 0.66 hours.
    const double start = end - 86400 + 15 * 3600;
    return {{dateOfWallSeconds(start), dateOfWallSeconds(start + 2400)}};
}

HistoryChartData chartFor(const char* id, const PointsBySeries& points) {
    for (const auto& group : HistoryChartGroup::groups(true)) {
        if (group.id != id) {
            continue;
        }
        HistoryChartData chart{group, {}};
        for (const auto& spec : group.lines) {
            const auto found = points.find(spec.key);
            // A series without readings keeps its line, only empty; day() has none for gpu, which
            // is how the empty card comes about.
            chart.lines.push_back({spec, found == points.end()
                                             ? std::vector<HistoryPlotPoint>{}
                                             : historyPlotPoints(found->second, 120, 300)});
        }
        return chart;
    }
    // An unknown id gives a default chart and no error here, so a misspelt one has to be noticed
    // in the picture.
    return {};
}

std::unique_ptr<QWidget> card(const char* id, bool axis, std::vector<HistoryChartCard::Threshold> lines,
                              bool selected = false) {
    auto view = std::make_unique<HistoryChartCard>(chartFor(id, day()), domain(), bands(),
                                                   std::move(lines), axis, 120,
                                                   Theme::ChartPalette::standard);
    if (selected) {
        // Hour 15.5 lies inside both the band and the CPU peak.
        view->setSelection(dateOfWallSeconds(end - 86400 + 15.5 * 3600));
    }
    view->resize(640, view->sizeHint().height());
    return view;
}

// The widget is made inside the function and not while this constant is initialised, because Qt
// needs its application object before a widget can be created.
const gallery::Registration cpuCard{"History", "chart-cpu", [](const gallery::Context&) {
    return gallery::Subject{card("cpu", false, {{0.9, StatusLevel::high, "Alert at 90%"}})};
}};
const gallery::Registration cpuSelected{"History", "chart-cpu-selected", [](const gallery::Context&) {
    return gallery::Subject{card("cpu", false, {{0.9, StatusLevel::high, "Alert at 90%"}}, true)};
}};
const gallery::Registration memoryCard{"History", "chart-memory", [](const gallery::Context&) {
    return gallery::Subject{card("memory", false, {})};
}};
const gallery::Registration thermalCard{"History", "chart-thermal-axis", [](const gallery::Context&) {
    return gallery::Subject{card("thermal", true, {})};
}};
const gallery::Registration emptyCard{"History", "chart-empty", [](const gallery::Context&) {
    return gallery::Subject{card("gpu", false, {})};
}};

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

HistoryEvent at(EventKind kind, double hour, std::optional<double> hours = std::nullopt) {
    HistoryEvent e;
    e.kind = kind;
    e.start = end - 86400 + hour * 3600;
    // Without a length the end keeps its default, as for waking; hour 12 with a length of 0.5 ends
    // at 12.5.
    if (hours) {
        e.end = e.start + *hours * 3600;
    }
    return e;
}

std::unique_ptr<QWidget> strip(std::vector<HistoryEvent> events) {
    auto view = std::make_unique<EventStrip>(
        std::move(events), domain(), DateTimeText::timeOfDayText, [](const HistoryEvent&) {});
    view->resize(640, static_cast<int>(EventStrip::height));
    return view;
}

// Sleep at 2.1 and wake at 9 match the hours that day() leaves without readings.
const gallery::Registration dayStrip{"History", "event-strip", [](const gallery::Context&) {
    return gallery::Subject{strip({at(EventKind::chargerUnplugged, 1.5), at(EventKind::sleep, 2.1),
                                   at(EventKind::wake, 9), at(EventKind::anomaly, 12, 0.5),
                                   at(EventKind::thermalThrottle, 15, 0.66),
                                   at(EventKind::lowPowerOn, 19), at(EventKind::chargerPlugged, 21)})};
}};
const gallery::Registration emptyStrip{"History", "event-strip-empty", [](const gallery::Context&) {
    return gallery::Subject{strip({})};
}};

}  // namespace
}  // namespace quillmere
