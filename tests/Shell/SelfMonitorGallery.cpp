#include <QLocale>

#include <chrono>
#include <memory>

#include "App/Shell/Qt/QtUpdatePresenter.h"
#include "App/Shell/Qt/SelfMonitorView.h"
#include "App/Shell/SelfMonitorModel.h"
#include "tests/Shell/ScriptedSelfUsageSource.h"
#include "tests/Support/SchedulerHarness.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// The panel's content over a model fed by a scripted self-usage source: the
// app's own job beside the jobs a shown page and the history would run.
std::unique_ptr<QWidget> selfMonitor(bool failing, bool empty) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The model keeps the scheduler and its executor; nothing advances the
    // executor after this, so the picture stays as built.
    auto harness = std::make_shared<testing::SchedulerHarness>();
    auto script = std::make_shared<testing::SelfUsageScript>();
    script->cpu = [](int n) { return 0.031f + 0.004f * static_cast<float>(n % 5); };
    auto model = SelfMonitorModel::make(harness->scheduler, harness->executor, [script] {
        return SelfUsageProvider(std::make_unique<testing::ScriptedSelfUsageSource>(script));
    });
    if (!empty) {
        model->start();
        harness->executor->runUntilIdle();
        for (int i = 0; i < 12; ++i) {
            harness->executor->advance(1s);
            harness->executor->runUntilIdle();
        }
        if (failing) {
            script->failure = [](int) {
                return MetricError::unavailable("task_info(TASK_VM_INFO) failed");
            };
            harness->executor->advance(1s);
            harness->executor->runUntilIdle();
        }
        model->activeMetrics().set({{MetricID::cpu, 2, std::chrono::milliseconds(1500)},
                                    {MetricID::memory, 1, std::nullopt},
                                    {MetricID::selfUsage, 1, std::chrono::seconds(1)}});
    }
    return std::make_unique<SelfMonitorView>(model);
}

const gallery::Registration running{"Shell", "self-monitor", [](const gallery::Context&) {
                                        return gallery::Subject{selfMonitor(false, false)};
                                    }};
const gallery::Registration failing{"Shell", "self-monitor-unavailable",
                                    [](const gallery::Context&) {
                                        return gallery::Subject{selfMonitor(true, false)};
                                    }};
const gallery::Registration opening{"Shell", "self-monitor-opening", [](const gallery::Context&) {
                                        return gallery::Subject{selfMonitor(false, true)};
                                    }};

// The offer of a newer release, as a check the user asked for shows it.
const gallery::Registration updateAvailable{
    "Shell", "update-available", [](const gallery::Context&) {
        UpdateRelease release{"2.1.0", "2.1", "https://kestrova.com/quillmere/2.1",
                              "Charts redraw with less work.\nThe self-monitor shows paused jobs."};
        return gallery::Subject{
            std::unique_ptr<QWidget>(QtUpdatePresenter::makeUpdateWindow(release, "2.0.3"))};
    }};

}  // namespace
}  // namespace quillmere
