#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <vector>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/OverviewTile.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/PagesViews/OverviewPageFixture.h"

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

// The overview with every tile shown, laid out at a wide window's size and
// painted whole, as after a resize or the first show.
void overviewLayoutAndPaint(benchmark::State& state) {
    fixtures::OverviewSubject subject(1240, 760, Theme::Density::comfortable, true, true);
    QImage image(subject.size(), QImage::Format_ARGB32_Premultiplied);
    int width = 1240;
    for (auto _ : state) {
        // Alternate between two widths so every pass re-places the tiles.
        width = width == 1240 ? 1239 : 1240;
        subject.resize(width, 760);
        subject.layout()->activate();
        QApplication::sendPostedEvents();
        QPainter painter(&image);
        subject.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(overviewLayoutAndPaint)->Unit(benchmark::kMillisecond);

// One frame after a CPU reading: the session re-reads its states and the
// tiles that read the CPU are rebuilt (the others are left alone).
void overviewFrameAfterCPUReading(benchmark::State& state) {
    fixtures::OverviewSubject subject(1240, 760, Theme::Density::comfortable, true, true);
    auto& f = subject.fixture();
    std::uint64_t at = 10'000ull * 1'000'000'000;
    for (auto _ : state) {
        at += 1'000'000'000;
        f.models.cpu->feed().receive(
            MetricReading<CPULoad>::value(CPULoad{0.4f, 0.3f, 0.1f, std::vector<float>(8, 0.4f)}, at));
        f.frame();
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(overviewFrameAfterCPUReading)->Unit(benchmark::kMicrosecond);

// A frame in which nothing changed: no tile is rebuilt and nothing is
// scheduled for painting.
void overviewIdleFrame(benchmark::State& state) {
    fixtures::OverviewSubject subject(1240, 760, Theme::Density::comfortable, true, true);
    auto& f = subject.fixture();
    QApplication::processEvents();
    std::vector<QWidget*> contents;
    for (OverviewTile* tile : subject.page()->tiles()) {
        contents.push_back(tile->content());
    }
    for (auto _ : state) {
        f.frame();
    }
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (subject.page()->tiles()[i]->content() != contents[i]) {
            state.SkipWithError("an idle frame rebuilt a tile");
        }
    }
}
BENCHMARK(overviewIdleFrame)->Unit(benchmark::kMicrosecond);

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
