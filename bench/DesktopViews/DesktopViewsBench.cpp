/*
 * Measures the CPU time an open module page costs in an offscreen window. Setup builds a session,
 * a prefilled history and a root view whose page factory hands back a page with a chart; the timed
 * loop then appends readings, notifies the CPU model and fires the display link. When the
 * session's CPU revision moves, it is passed to the page and the chart is painted into an image.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "Core/MetricRingBuffer.h"
#include "DesignSystem/ChartPalette.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

constexpr std::uint64_t second = 1'000'000'000;

// One second of an open window showing a module page, while 60 readings a
// second reach the CPU model and the display link fires 30 times: the frame
// clock refreshes the page state at most once per frame, and the page
// redraws its chart only when the state's revision moved. The figure is
// the CPU time of one second of open window.
void openWindowSecond(benchmark::State& state) {
    testing::SessionFixture f;
    auto clock = FrameClock::create(f.harness.executor);
    clock->attach(f.links);
    auto session = DesktopSession::create(f.models, f.overview, f.services, true, f.defaults, clock,
                                          f.environment());
    session->setSelection(DesktopSection::cpu);

    MetricRingBuffer history{300};
    std::uint64_t now = 1000 * second;
    for (int i = 0; i < 300; ++i) {
        history.append(now, 0.4f);
        now += second;
    }
    // Set by the factory below when a page is asked for, and not owned here; the loop dereferences
    // it, so a page must exist by then.
    ModulePage* page = nullptr;
    auto pages = [&](DesktopSection, DesktopSession& s, QWidget* parent) -> QWidget* {
        ModulePage::Content content;
        content.summary.title = "CPU";
        content.summary.hero = DisplayValue::fromFraction(0.42f);
        content.kpis = {{"User", "31%", std::nullopt}, {"System", "11%", std::nullopt}};
        ChartSpec chart;
        LiveChart::Series series;
        // The series holds a pointer, not a copy: `history` must outlive the page that reads it.
        // It does, being declared before `root` and so destroyed after it.
        series.history = &history;
        series.color = Theme::hue(Theme::ChartPalette::standard, Theme::Metric::cpu);
        series.isPrimary = true;
        chart.series = {series};
        chart.metricName = "CPU";
        content.chart = chart;
        content.revision = static_cast<int>(s.cpu->revision());
        auto* strip = new HeatStrip(std::vector<float>(10, 0.4f), std::nullopt, Theme::Metric::cpu);
        strip->setMinimumHeight(60);
        page = new ModulePage(std::move(content), new PageCard(std::string("Cores"), strip), parent);
        return page;
    };
    DesktopRootView root(session, pages);
    root.setAnimatesPalette(false);
    root.resize(1100, 720);
    // Lets `show` lay the widgets out and mark them visible without putting a window on screen.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.show();
    QApplication::processEvents();
    session->setVisible(true);
    QImage frame(root.size(), QImage::Format_ARGB32_Premultiplied);

    std::int64_t refreshes = 0;
    std::int64_t seconds = 0;
    for (auto _ : state) {
        for (int reading = 0; reading < 60; ++reading) {
            history.append(now, static_cast<float>(0.4 + 0.2 * std::sin(reading / 9.0)));
            // Integer division gives 16'666'666, so 60 readings advance the clock by 999'999'960,
            // 40 short of a second.
            now += second / 60;
            f.notify(*f.models.cpu);
            // Odd readings fire the link: 1, 3 and so on up to 59, which makes 30 frames for 60
            // readings.
            if (reading % 2 == 1) {
                // Read before the tick, so that a frame that refreshes nothing is told apart and
                // costs no paint.
                const auto before = session->cpu->revision();
                f.links.latest().fire();
                if (session->cpu->revision() != before) {
                    ++refreshes;
                    page->setRevision(static_cast<int>(session->cpu->revision()));
                    // What the window repaints: the chart, which redrew.
                    QPainter painter(&frame);
                    page->chartCard()->chart()->render(&painter);
                }
            }
        }
        ++seconds;
    }
    // Averaged by hand over the iterations, each one simulated second; the lower bound of 1 avoids
    // dividing by zero.
    state.counters["refreshes/s"] =
        benchmark::Counter(static_cast<double>(refreshes) / std::max<std::int64_t>(seconds, 1));
    root.hide();
    session->tearDown();
}
BENCHMARK(openWindowSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform plugin on construction; the final 0
    // keeps a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILLMERE_LOG_LEVEL", "warning", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
