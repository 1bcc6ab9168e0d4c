#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/PagesViews/ModulePageFixtures.h"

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

// One frame of a live page after a new revision: `update` refills the page
// with frame 1 or 0 in turn, then the window lays it out and repaints what
// changed. Each page's two frames differ in every figure it shows.
void liveFrames(benchmark::State& state, const std::function<ModulePage*(QWidget*)>& make,
                const std::function<void(ModulePage&, std::size_t, std::int64_t)>& update) {
    Host host;
    ModulePage* page = make(&host.widget);
    host.add(page);
    host.widget.show();
    QApplication::processEvents();
    std::int64_t revision = 1;
    for (auto _ : state) {
        ++revision;
        update(*page, static_cast<std::size_t>(revision % 2), revision);
        QApplication::processEvents();
    }
}

void cpuPageFrame(benchmark::State& state) {
    CPUPage::Inputs frames[2] = {fixtures::laptopCPU(Theme::ChartPalette::standard),
                                 fixtures::laptopCPU(Theme::ChartPalette::standard)};
    frames[1].cpu.load = CPULoad{0.67f, 0.48f, 0.19f,
                                 {0.92f, 0.88f, 0.71f, 0.64f, 0.41f, 0.37f, 0.52f, 0.33f}};
    for (auto& cluster : frames[1].clusters.sample->clusters) {
        cluster.activeResidency = std::min(1.0, cluster.activeResidency * 1.5);
        cluster.frequencyMHz = *cluster.frequencyMHz + 400;
    }
    std::reverse(frames[1].processes->topCPU.begin(), frames[1].processes->topCPU.end());
    liveFrames(
        state, [&](QWidget* parent) { return CPUPage::makePage(frames[0], parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            frames[i].revision = revision;
            CPUPage::updatePage(page, frames[i]);
        });
}
BENCHMARK(cpuPageFrame)->Unit(benchmark::kMillisecond);

void memoryPageFrame(benchmark::State& state) {
    MemoryPage::Inputs frames[2] = {fixtures::laptopMemory(Theme::ChartPalette::standard),
                                    fixtures::laptopMemory(Theme::ChartPalette::standard)};
    auto& usage = *frames[1].memory.usage;
    usage.app += 700'000'000;
    usage.used += 700'000'000;
    usage.free -= 700'000'000;
    usage.swapUsed *= 2;
    usage.pressure = MemoryPressure::warning;
    std::reverse(frames[1].processes->topMemory.begin(), frames[1].processes->topMemory.end());
    liveFrames(
        state, [&](QWidget* parent) { return MemoryPage::makePage(frames[0], parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            frames[i].revision = revision;
            MemoryPage::updatePage(page, frames[i]);
        });
}
BENCHMARK(memoryPageFrame)->Unit(benchmark::kMillisecond);

void networkPageFrame(benchmark::State& state) {
    NetworkPageState frames[2] = {fixtures::laptopNetwork(), fixtures::laptopNetwork()};
    frames[1].rates->receivedPerSecond *= 3;
    frames[1].rates->sentPerSecond *= 2;
    frames[1].rates->interfaces[1].receivedPerSecond = 9'000'000;  // the VPN goes first
    const ChartSpec chart = fixtures::networkChart(Theme::ChartPalette::standard);
    liveFrames(
        state,
        [&](QWidget* parent) { return NetworkPage::makePage(frames[0], chart, 1, parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            NetworkPage::updatePage(page, frames[i], chart, revision);
        });
}
BENCHMARK(networkPageFrame)->Unit(benchmark::kMillisecond);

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
