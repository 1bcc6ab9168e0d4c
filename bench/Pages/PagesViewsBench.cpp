#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "tests/PagesViews/DiskPageFixtures.h"

namespace quillmere {
namespace {

// A host the size of the window's detail area with one page in it.
struct Host {
    QWidget widget;
    QImage image;

    Host() : image(1000, 1200, QImage::Format_ARGB32_Premultiplied) {
        widget.resize(1000, 1200);
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void add(QWidget* page) { widget.layout()->addWidget(page); }
    void paint() {
        widget.layout()->activate();
        QPainter painter(&image);
        widget.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
};

// The first frame of the Disk page: built from a laptop's disk and process
// states, laid out at 1000 × 1200 and painted.
void diskPageFirstFrame(benchmark::State& state) {
    const DiskPageState disk = fixtures::laptopDisk();
    const ProcessesPageState processes = fixtures::busyProcesses();
    const ChartSpec chart = fixtures::diskChart(Theme::ChartPalette::standard);
    Host host;
    std::int64_t revision = 0;
    for (auto _ : state) {
        ModulePage* page = DiskPage::makePage(disk, processes, chart, ++revision, {}, &host.widget);
        host.add(page);
        host.paint();
        delete page;
    }
}
BENCHMARK(diskPageFirstFrame)->Unit(benchmark::kMillisecond);

// Two disk states a second apart: rates, free space and the order of the
// busiest processes differ.
struct DiskFrames {
    DiskPageState disks[2] = {fixtures::laptopDisk(), fixtures::laptopDisk()};
    ProcessesPageState processes[2] = {fixtures::busyProcesses(), fixtures::busyProcesses()};
    ChartSpec chart = fixtures::diskChart(Theme::ChartPalette::standard);

    DiskFrames() {
        disks[1].disk.sample->volumes.front().availableBytes /= 2;
        if (auto& io = disks[1].disk.sample->io) {
            io->readPerSecond *= 3;
            for (auto& drive : io->drives) {
                drive.readPerSecond *= 3;
            }
        }
        std::reverse(processes[1].rows.begin(), processes[1].rows.end());
    }
};

// One frame of a live Disk page after a new revision, as the window shows
// it: the page updated in place, then laid out and repainted where it
// changed.
void diskPageFrame(benchmark::State& state) {
    DiskFrames frames;
    Host host;
    ModulePage* page =
        DiskPage::makePage(frames.disks[0], frames.processes[0], frames.chart, 1, {}, &host.widget);
    host.add(page);
    host.widget.show();
    QApplication::processEvents();
    std::int64_t revision = 1;
    for (auto _ : state) {
        ++revision;
        const auto i = static_cast<std::size_t>(revision % 2);
        DiskPage::updatePage(*page, frames.disks[i], frames.processes[i], frames.chart, revision,
                             {});
        QApplication::processEvents();
    }
}
BENCHMARK(diskPageFrame)->Unit(benchmark::kMillisecond);

// The same frame made the way a page used to be refreshed: a new page in
// place of the old one, laid out and painted whole.
void diskPageRebuiltFrame(benchmark::State& state) {
    DiskFrames frames;
    Host host;
    ModulePage* page =
        DiskPage::makePage(frames.disks[0], frames.processes[0], frames.chart, 1, {}, &host.widget);
    host.add(page);
    host.widget.show();
    QApplication::processEvents();
    std::int64_t revision = 1;
    for (auto _ : state) {
        ++revision;
        const auto i = static_cast<std::size_t>(revision % 2);
        ModulePage* next = DiskPage::makePage(frames.disks[i], frames.processes[i], frames.chart,
                                              revision, {}, &host.widget);
        host.add(next);
        delete page;
        page = next;
        QApplication::processEvents();
    }
}
BENCHMARK(diskPageRebuiltFrame)->Unit(benchmark::kMillisecond);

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
