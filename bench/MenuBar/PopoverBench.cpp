// What a new reading costs an open popover: the CPU popover brings its frame
// up to date from the models and repaints, chart included; and the update
// alone, for a CPU reading and for a process listing in a new order.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <memory>

#include "App/MenuBar/Qt/ModulePopoverView.h"
#include "App/MenuBar/Qt/PopoverViews.h"
#include "tests/MenuBarViews/PopoverFixture.h"

namespace quillmere {
namespace {

void popoverReading(benchmark::State& state) {
    testing::PopoverFixture fixture;
    fixture.feedMinute();
    auto view = PopoverViews::cpu(fixture.models, testing::PopoverFixture::environment(), {});
    view->show();
    // Sized after show() at two pixels per point, matching the ratio set on the next line.
    QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    float load = 0.3f;
    for (auto _ : state) {
        // Climbs by 0.01 and drops to 0.1 once past 0.9, so a reading never repeats the load
        // before it.
        load = load > 0.9f ? 0.1f : load + 0.01f;
        // The clock moves on two seconds before the reading is stamped, so timestamps keep rising.
        fixture.clock += 2 * testing::PopoverFixture::second;
        fixture.models.cpu->feed().receive(CPUModel::Feed::Reading::value(
            CPULoad{load, load / 2, load / 2, {load, load, load, load, load, load, load, load}},
            fixture.clock));
        image.fill(Qt::transparent);
        view->render(&image);
        // No event loop runs here, so objects released with deleteLater would pile up over the
        // iterations. This delivers their deletion, and its cost is part of the measured time.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(popoverReading)->Unit(benchmark::kMicrosecond);

// Unlike popoverReading, nothing is rendered to an image; one iteration delivers a CPU reading and
// a process listing with the same timestamp.
void popoverUpdate(benchmark::State& state) {
    testing::PopoverFixture fixture;
    fixture.feedMinute();
    auto view = PopoverViews::cpu(fixture.models, testing::PopoverFixture::environment(), {});
    view->show();
    ProcessSnapshot snapshot = testing::PopoverFixture::processes();
    float load = 0.3f;
    for (auto _ : state) {
        load = load > 0.9f ? 0.1f : load + 0.01f;
        fixture.clock += 2 * testing::PopoverFixture::second;
        fixture.models.cpu->feed().receive(CPUModel::Feed::Reading::value(
            CPULoad{load, load / 2, load / 2, {load, load, load, load, load, load, load, load}},
            fixture.clock));
        // Moves the first row to the end, so a, b, c becomes b, c, a. The list must not be empty,
        // since begin() + 1 would then pass its end.
        std::rotate(snapshot.topCPU.begin(), snapshot.topCPU.begin() + 1, snapshot.topCPU.end());
        fixture.models.processes->feed().receive(
            ProcessesModel::Feed::Reading::value(ProcessSample{snapshot, {}}, fixture.clock));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(popoverUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    // Environment variables are set first because QApplication reads the platform choice while it
    // is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLMERE_LOG_LEVEL", "warning");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
