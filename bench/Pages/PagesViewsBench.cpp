#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "App/Pages/Qt/OverviewTile.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/SensorsPage.h"
#include "App/SharedViews/Qt/SegmentedPicker.h"
#include "tests/Pages/ActivityPagesFixture.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/PagesViews/OverviewPageFixture.h"
#include "tests/PagesViews/SiliconPageFixtures.h"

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

template <class State, class Make>
void firstFrames(benchmark::State& state, const State& value, Make make) {
    Host host;
    for (auto _ : state) {
        ModulePage* page = make(value, &host.widget);
        host.add(page);
        host.paint();
        delete page;
    }
}

PowerPageState nextPower() {
    PowerPageState next = fixtures::laptopPower();
    next.power.sample->cpu = 7.1;
    next.power.sample->system = 14.2;
    next.battery.battery->charge = 0.72f;
    return next;
}

SensorsPageState nextSensors() {
    SensorsPageState next = fixtures::laptopSensors();
    next.sensors.sample->temperatures[0].maximum = 91.5;
    next.sensors.sample->fans[0].rpm = 4200;
    return next;
}

GPUPageState nextGPU() {
    GPUPageState next = fixtures::laptopGPU();
    next.gpu.sample->activeResidency = 0.71;
    next.gpu.sample->frequencyMHz = 1296;
    return next;
}

void powerPageFirstFrame(benchmark::State& state) {
    const ChartSpec chart = fixtures::powerChart(fixtures::laptopPower(), Theme::ChartPalette::standard);
    firstFrames(state, fixtures::laptopPower(), [&](const PowerPageState& s, QWidget* parent) {
        return PowerPage::makePage(s, true, chart, 1, parent);
    });
}
BENCHMARK(powerPageFirstFrame)->Unit(benchmark::kMillisecond);

void powerPageFrame(benchmark::State& state) {
    const PowerPageState states[2] = {fixtures::laptopPower(), nextPower()};
    const ChartSpec chart = fixtures::powerChart(states[0], Theme::ChartPalette::standard);
    liveFrames(
        state, [&](QWidget* parent) { return PowerPage::makePage(states[0], true, chart, 1, parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            PowerPage::updatePage(page, states[i], true, chart, revision);
        });
}
BENCHMARK(powerPageFrame)->Unit(benchmark::kMillisecond);

void sensorsPageFirstFrame(benchmark::State& state) {
    const ChartSpec chart =
        fixtures::sensorsChart(fixtures::laptopSensors(), Theme::ChartPalette::standard);
    firstFrames(state, fixtures::laptopSensors(), [&](const SensorsPageState& s, QWidget* parent) {
        return SensorsPage::makePage(s, chart, 1, parent);
    });
}
BENCHMARK(sensorsPageFirstFrame)->Unit(benchmark::kMillisecond);

void sensorsPageFrame(benchmark::State& state) {
    const SensorsPageState states[2] = {fixtures::laptopSensors(), nextSensors()};
    const ChartSpec chart = fixtures::sensorsChart(states[0], Theme::ChartPalette::standard);
    liveFrames(
        state, [&](QWidget* parent) { return SensorsPage::makePage(states[0], chart, 1, parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            SensorsPage::updatePage(page, states[i], chart, revision);
        });
}
BENCHMARK(sensorsPageFrame)->Unit(benchmark::kMillisecond);

void gpuPageFirstFrame(benchmark::State& state) {
    const ChartSpec chart = fixtures::gpuChart(fixtures::laptopGPU(), Theme::ChartPalette::standard);
    firstFrames(state, fixtures::laptopGPU(), [&](const GPUPageState& s, QWidget* parent) {
        return GPUPage::makePage(s, chart, 1, parent);
    });
}
BENCHMARK(gpuPageFirstFrame)->Unit(benchmark::kMillisecond);

void gpuPageFrame(benchmark::State& state) {
    const GPUPageState states[2] = {fixtures::laptopGPU(), nextGPU()};
    const ChartSpec chart = fixtures::gpuChart(states[0], Theme::ChartPalette::standard);
    liveFrames(
        state, [&](QWidget* parent) { return GPUPage::makePage(states[0], chart, 1, parent); },
        [&](ModulePage& page, std::size_t i, std::int64_t revision) {
            GPUPage::updatePage(page, states[i], chart, revision);
        });
}
BENCHMARK(gpuPageFrame)->Unit(benchmark::kMillisecond);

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

// The History page at 24 hours: the model installs a full day of buckets
// (every chart series, two-minute buckets, a few events), the page refills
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

// A full day of every chart series in 10 s buckets (the store's finest),
// ending at `end` (wall seconds), as SQL for a database in a temporary
// folder.
std::string fullDayRows(long long end) {
    std::string sql = "INSERT INTO series (id, metric, field, label, unit, scale) VALUES ";
    int id = 0;
    for (const auto& group : HistoryChartGroup::groups(true)) {
        for (const auto& line : group.lines) {
            const auto& k = line.key;
            sql += id ? ", (" : "(";
            ++id;
            sql += std::to_string(id) + ", '" + k.metric + "', '" + k.field +
                   "', '" + k.label + "', '" + k.unit + "', " + std::to_string(k.scale) + ")";
        }
    }
    end -= end % 10;
    return sql + "; WITH RECURSIVE t(ts) AS (SELECT " + std::to_string(end - 86400) +
           " UNION ALL SELECT ts + 10 FROM t WHERE ts < " + std::to_string(end) +
           ") INSERT INTO rollup_10s SELECT s.id, t.ts, (t.ts / 10) % 700, (t.ts / 10) % 900, "
           "(t.ts / 10) % 1000 + 100, 10 FROM series s, t;"
           "INSERT INTO event (ts, end_ts, kind, severity) VALUES "
           "(" + std::to_string(end - 30000) + ", " + std::to_string(end - 27600) + ", 1, 2), "
           "(" + std::to_string(end - 60000) + ", NULL, 2, 0), (" + std::to_string(end - 40000) +
           ", NULL, 3, 0);";
}

// The paint events Qt delivers to one window and its children: when the
// first began and how many there were.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    void reset() {
        first.reset();
        count = 0;
    }

    std::optional<std::chrono::steady_clock::time_point> first;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && (widget == &window_ || window_.isAncestorOf(widget))) {
                if (!first) {
                    first = std::chrono::steady_clock::now();
                }
                ++count;
            }
        }
        return false;
    }

private:
    QWidget& window_;
};

// Opening History at 24 hours on a full database, from the click on "24
// Hours" to the first painted page: the store's query on the reader's
// queue, the model's chart lines, the page refilling its cards, and Qt
// painting what changed, as it does on screen, at 900 x 1400. The page is
// painted once, by Qt; the bench paints nothing itself. Between runs the
// page goes back to the hour (untimed).
void historyOpenDay(benchmark::State& state) {
    testing::ActivityPageHarness harness(
        testing::ActivityPageHarness::Page::history, Theme::Density::comfortable,
        [](testing::ActivityPageHarness& h) {
            h.fixture.settings->setHistoryEnabled(true);
            h.session->setVisible(true);
        },
        // The page reads up to the system clock's now.
        fullDayRows(static_cast<long long>(std::time(nullptr))));
    auto* page = qobject_cast<HistoryPage*>(harness.page);
    auto& model = *harness.session->history;
    PaintWatch paints(harness);
    using Clock = std::chrono::steady_clock;
    Clock::duration loading{};
    Clock::duration painting{};
    int paintEvents = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setRange(HistoryRange::hour);
        harness.settle();
        paints.reset();
        state.ResumeTiming();
        const auto click = Clock::now();
        page->rangePicker()->segment(static_cast<int>(HistoryRange::day))->click();
        harness.settle();
        const auto painted = Clock::now();
        if (!paints.first) {
            state.SkipWithError("Qt painted nothing of the page");
            break;
        }
        loading += *paints.first - click;
        painting += painted - *paints.first;
        paintEvents += paints.count;
    }
    // The split: the click to the first paint event (query, model, refill),
    // then Qt's painting, in milliseconds per run; and the paint events of
    // one run (each widget that changed, once).
    const auto runs =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const auto perRun = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / runs;
    };
    state.counters["load_ms"] = perRun(loading);
    state.counters["paint_ms"] = perRun(painting);
    state.counters["paint_events"] = paintEvents / runs;
    if (model.range() != HistoryRange::day || !model.hasData()) {
        state.SkipWithError("the day did not load");
    }
}
BENCHMARK(historyOpenDay)->Unit(benchmark::kMillisecond);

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
