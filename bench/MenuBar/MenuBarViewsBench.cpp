// What a new reading costs the menu bar: one status-item image (both
// densities) in each style, and one paint of a live chart over a full
// 300-reading buffer.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/Models/MenuBarModule.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"

namespace quillmere {
namespace {

// Varies with i so that consecutive images differ. For i = 137 the value is 0.37, the last
// sparkline point is 137 % 28 = 25, and the odd index adds a secondary value.
ItemContent content(int i) {
    ItemContent c;
    c.symbol = "cpu";
    c.value = DisplayValue::fromFraction(static_cast<float>(i % 100) / 100.0f);
    c.fraction = static_cast<float>(i % 100) / 100.0f;
    c.sparkline = {2,  6,  10, 8,  14, 20, 18,
                   12, 16, 22, 26, 20, 18, static_cast<std::uint8_t>(i % 28)};
    if (i % 2 == 1) {
        c.secondary = DisplayValue::fromFraction(0.5f);
    }
    return c;
}

void statusItemImage(benchmark::State& state) {
    const auto style = static_cast<ItemStyle>(state.range(0));
    const MenuBarModule module =
        style == ItemStyle::twoLine ? MenuBarModule::network : MenuBarModule::cpu;
    const auto renderer = makeRenderer(rendererSpec(module), style);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer->image(content(i++)));
    }
    state.SetLabel(std::string(rawValue(style)));
}
// DenseRange includes both ends, giving five runs. The numbers are cast straight to ItemStyle, so
// the range must follow that enum.
BENCHMARK(statusItemImage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void liveChartPaint(benchmark::State& state) {
    MetricRingBuffer history(300);
    const std::uint64_t second = 1'000'000'000;
    for (int i = 0; i < 300; ++i) {
        // Samples lie 0.2 s apart, matching the interval set below; the last is 59.8 s after the
        // first. Values swing between 0.1 and 0.7, under the 0.8 threshold.
        history.append(1000 * second + static_cast<std::uint64_t>(i) * second / 5,
                       static_cast<float>(0.4 + 0.3 * std::sin(i / 9.0)));
    }
    LiveChartWidget chart;
    LiveChart::Series series;
    // The series holds a pointer, not a copy. history is declared before chart and so outlives it.
    series.history = &history;
    series.isPrimary = true;
    chart.settings().series = {series};
    chart.settings().thresholds = {{0.8f, StatusLevel::high, "High"}};
    chart.settings().metricName = "CPU";
    chart.settings().interval = 0.2;
    chart.resize(308, 72);
    // Twice the widget's 308 x 72, to match the device pixel ratio of 2.
    QImage target(616, 144, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    for (auto _ : state) {
        chart.redraw();
        target.fill(Qt::transparent);
        chart.render(&target);
    }
}
BENCHMARK(liveChartPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    // Must precede QApplication, whose constructor picks the platform plugin; offscreen needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
