// One second of an open CPU page, logic side: 60 CPU readings arrive and the
// frame clock ticks 30 times. The readings only mark states dirty; the
// frames re-read what changed. The figure is CPU time per second of open
// window spent in the session (no drawing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "App/Desktop/DesktopSession.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "Platform/ManualExecutor.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

class Tiles final : public OverviewTiles {
public:
    std::vector<DashboardModule> visibleModules() const override { return {}; }
    void setOnChange(std::function<void()>) override {}
};

// Ticks only when the bench says so.
class BenchLink final : public DisplayLink {
public:
    void setPaused(bool paused) override { paused_ = paused; }
    bool isPaused() const override { return paused_; }
    void invalidate() override {}

private:
    bool paused_ = true;
};

class BenchLinkSource final : public DisplayLinkSource {
public:
    std::unique_ptr<DisplayLink> makeDisplayLink(std::function<void()> tick, FrameRateRange) override {
        this->tick = std::move(tick);
        return std::make_unique<BenchLink>();
    }
    std::function<void()> tick;
};

void BM_OpenCPUPageSecond(benchmark::State& state) {
    // A scheduler on a manual executor that never fires: the bench feeds the
    // readings itself and takes no lease.
    testing::SchedulerHarness harness;
    auto main = harness.executor;
    ModuleModels models(harness.scheduler, main, std::make_shared<testing::FakeRunningApplications>());
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto services = std::make_shared<DesktopServices>(nullptr, nullptr, nullptr, nullptr);
    auto clock = FrameClock::create(main);
    BenchLinkSource source;
    clock->attach(source);
    DesktopSession::Environment environment;
    environment.acquire = [](const DesktopLeaseCoordinator::Key&, Duration) { return nullptr; };
    auto session = DesktopSession::create(models, std::make_shared<Tiles>(), services, true,
                                          defaults, clock, environment);
    session->setSelection(DesktopSection::cpu);
    session->setVisible(true);

    std::int64_t now = 0;
    std::vector<float> cores(16, 25.0f);
    for (auto _ : state) {
        for (int frame = 0; frame < 30; ++frame) {
            for (int reading = 0; reading < 2; ++reading) {
                const float total = static_cast<float>((now % 100) + 1);
                models.cpu->feed().receive(MetricReading<CPULoad>::value(
                    CPULoad{total, total / 2, total / 2, cores}, ++now));
            }
            source.tick();
        }
    }
    benchmark::DoNotOptimize(session->cpu->revision());
    state.counters["refreshes"] =
        benchmark::Counter(static_cast<double>(session->cpu->revision()),
                           benchmark::Counter::kAvgIterations);
    session->tearDown();
}
BENCHMARK(BM_OpenCPUPageSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
