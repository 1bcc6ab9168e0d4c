/*
 * Builds two fixed WidgetSnapshotFile values for the widget tests and the screenshot gallery. The
 * caller's time goes into both the snapshot and the file, so the caller decides whether the data
 * counts as fresh or stale. The trend curves come from a formula without randomness, so the same
 * call gives the same picture each time.
 */
#include "tests/Widgets/WidgetSamples.h"

#include <cmath>
#include <vector>

namespace quillmere::testing {
namespace {

// The product of sine and cosine stays within -1 and 1, so values stay within base ± amplitude:
// 0.6 and 0.35 give 0.25 to 0.95. The first value is `base`, as sin(0) is 0. The default of 60
// values fills a sparkline.
std::vector<double> wave(double base, double amplitude, double period, int count = 60) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(base + amplitude * std::sin(i / period) * std::cos(i / (period * 2.7)));
    }
    return values;
}

}  // namespace

WidgetSnapshotFile busyLaptopFile(double writtenAt) {
    MetricsSnapshot s;
    s.time = writtenAt;
    // User 0.61 and 0.36 add up to the 0.97 usage, a level that widgetValue rates critical.
    s.cpu = MetricsSnapshot::CPU{0.97, 0.61, 0.36, std::nullopt};
    MetricsSnapshot::Memory memory;
    memory.total = 17179869184.0;
    memory.used = 13.1e9;
    memory.pressure = "warning";
    s.memory = memory;
    s.network = MetricsSnapshot::Network{2.43e6, 181000};
    s.battery = MetricsSnapshot::Battery{0.18, "discharging", 95};
    s.power = MetricsSnapshot::Power{14.2, 3.1, std::nullopt, 21.7};
    s.thermal = MetricsSnapshot::Thermal{"fair", "moderate", false, 71};
    s.insights = std::vector<MetricsSnapshot::Insight>{
        {"cpu-anomaly", "high", writtenAt - 600, std::nullopt}};
    WidgetTrends trends;
    trends.cpu = WidgetTrendSeries::make(wave(0.6, 0.35, 5), 1.0);
    trends.memory = WidgetTrendSeries::make(wave(0.72, 0.05, 9), 1.0);
    // The amplitude is smaller than the base, so the rate stays above zero.
    trends.network = WidgetTrendSeries::make(wave(1.2e6, 1.1e6, 3), std::nullopt);
    trends.power = WidgetTrendSeries::make(wave(16, 8, 4), std::nullopt);
    return WidgetSnapshotFile(s, writtenAt, trends, "standard");
}

WidgetSnapshotFile throttlingDesktopFile(double writtenAt) {
    MetricsSnapshot s;
    s.time = writtenAt;
    s.cpu = MetricsSnapshot::CPU{0.88, 0.70, 0.18, std::nullopt};
    MetricsSnapshot::Memory memory;
    memory.total = 68719476736.0;
    memory.used = 21.4e9;
    memory.pressure = "normal";
    s.memory = memory;
    s.network = MetricsSnapshot::Network{40500, 3200};
    // Only the CPU share is set, so widgetValue reports it as chip power, not system power.
    s.power = MetricsSnapshot::Power{48.5, std::nullopt, std::nullopt, std::nullopt};
    s.thermal = MetricsSnapshot::Thermal{"serious", "heavy", true, 96};
    s.insights = std::vector<MetricsSnapshot::Insight>(3, {"cpu-anomaly", "high", writtenAt, {}});
    WidgetTrends trends;
    // With 24 values this series is shorter than the 60 slots of a sparkline, so its line starts
    // partway across.
    trends.cpu = WidgetTrendSeries::make(wave(0.8, 0.15, 6, 24), 1.0);
    trends.memory = WidgetTrendSeries::make(wave(0.31, 0.02, 8), 1.0);
    return WidgetSnapshotFile(s, writtenAt, trends, "colorBlindSafe");
}

}  // namespace quillmere::testing
