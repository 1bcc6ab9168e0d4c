#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/Pages/ActivityPagesFixture.h"

namespace quillmere {
namespace {

// One frame of the Disk page after a new revision: the page built from a
// laptop's disk and process states, laid out at 1000 × 1200 and painted.
void diskPageFrame(benchmark::State& state) {
    const DiskPageState disk = fixtures::laptopDisk();
    const ProcessesPageState processes = fixtures::busyProcesses();
    const ChartSpec chart = fixtures::diskChart(Theme::ChartPalette::standard);
    QWidget host;
    host.resize(1000, 1200);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    std::int64_t revision = 0;
    for (auto _ : state) {
        ModulePage* page = DiskPage::makePage(disk, processes, chart, ++revision, {}, &host);
        layout->addWidget(page);
        layout->activate();
        QPainter painter(&image);
        host.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
        delete page;
    }
}
BENCHMARK(diskPageFrame)->Unit(benchmark::kMillisecond);

// The History page at 24 hours: the model installs a full day of buckets
// (every chart series, two-minute buckets, a few events), the page rebuilds
// its cards and the whole page is painted at 900 x 1400. The store query is
// measured on its own in pages_bench (BM_HistoryDayQuery).
void historyDayFrame(benchmark::State& state) {
    testing::ActivityPageHarness harness(testing::ActivityPageHarness::Page::history);
    harness.session->history->setRange(HistoryRange::day);
    const auto points = testing::activityDay();
    const auto events = testing::activityEvents();
    QImage image(harness.size(), QImage::Format_ARGB32_Premultiplied);
    auto* page = qobject_cast<HistoryPage*>(harness.page);
    for (auto _ : state) {
        harness.session->history->apply(points, events, HistoryRange::day,
                                        testing::activityDayEnd - 86400, testing::activityDayEnd);
        page->flush();
        harness.layout()->activate();
        QPainter painter(&image);
        harness.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(historyDayFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
