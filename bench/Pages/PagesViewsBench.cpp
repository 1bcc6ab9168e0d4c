#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/SegmentedPicker.h"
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

// Opening History at 24 hours on a full database, from the click on "24
// Hours" to the first painted frame: the store's query on the reader's
// queue, the model's chart lines, the page's rebuild and the paint of the
// whole page at 900 x 1400. Between runs the page goes back to the hour
// (untimed).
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
    QImage image(harness.size(), QImage::Format_ARGB32_Premultiplied);
    using Clock = std::chrono::steady_clock;
    Clock::duration loading{};
    Clock::duration painting{};
    for (auto _ : state) {
        state.PauseTiming();
        model.setRange(HistoryRange::hour);
        harness.settle();
        state.ResumeTiming();
        const auto click = Clock::now();
        page->rangePicker()->segment(static_cast<int>(HistoryRange::day))->click();
        harness.settle();
        harness.layout()->activate();
        const auto loaded = Clock::now();
        QPainter painter(&image);
        harness.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
        loading += loaded - click;
        painting += Clock::now() - loaded;
    }
    // The split: the click to the rebuilt page (query, model, rebuild), then
    // the paint, in milliseconds per run.
    const auto perRun = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["load_ms"] = perRun(loading);
    state.counters["paint_ms"] = perRun(painting);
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
