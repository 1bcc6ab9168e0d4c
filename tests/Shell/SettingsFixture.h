/*
 * Assembles the services behind the settings surfaces so that tests can run them by hand, without
 * real sockets or background threads of their own. The member initialisers build the settings,
 * fakes, models and hub; the constructor body then makes the history controller and the endpoint
 * and hangs them on the hub. A test changes a setting or a fake, calls run to drain the one
 * executor, and reads the result. Listener events are raised by the test through the shared log.
 */
#pragma once

#include <memory>
#include <vector>

#include "App/Desktop/DesktopServices.h"
#include "App/Foundation/ActivationPolicyController.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Models/ModuleModels.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Recording/HistoryController.h"
#include "Core/LogSubsystem.h"
#include "Platform/LoopbackListener.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Recording/RecordingHarness.h"
#include "tests/Shell/ShellFakes.h"

namespace quillmere::testing {

// The services hub the settings surfaces see in the app, over a manual
// executor: real settings, a real history controller over a temporary
// folder, a real endpoint over a quiet listener, and fakes for the menu bar,
// the login item and the updater.
class SettingsFixture : public RecordingHarness {
public:
    // The members declared further down are already initialised when this body runs, so settings,
    // services and updates can be used here. The history controller and endpoint are the two left
    // null until now.
    SettingsFixture() : RecordingHarness({}) {
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = scheduler;
        d.main = executor;
        d.location = location;
        d.reader = reader;
        d.janitor = HistoryJanitor::make(location, clock, executor);
        d.timerFactory = timers;
        // Main, loop and erase work share one executor, so a single drain finishes whatever they
        // queue for each other, in a repeatable order.
        d.loopQueue = executor;
        d.eraseQueue = executor;
        // The timer factory passed in is ignored in favour of the harness's timers, which the test
        // controls. The lambda captures this, so the controller must not make a recorder after the
        // fixture is gone.
        d.makeRecorder = [this](std::vector<SeriesKey> keys, HistoryLocation where,
                                std::shared_ptr<const SamplingTimerFactory>) {
            HistoryRecorder::Environment environment;
            environment.executor = executor;
            environment.clockChanges = clockChanges;
            environment.boot = "test-boot";
            return HistoryRecorder::make(std::move(keys), std::move(where), clock,
                                         [] { return MonotonicClock::now(); }, timers,
                                         environment);
        };
        // An empty handle: recording counts as started without a process loop behind it.
        d.startProcessLoop = [](std::shared_ptr<Scheduler>, std::shared_ptr<HistoryRecorder>) {
            return RecordingHandle{};
        };
        history = HistoryController::make(std::move(d));
        makeEndpoint();
        services->menuBar = menuBar;
        services->history = history;
        services->updates = updates;
    }

    // A new endpoint in the services, stopped, over the quiet listener.
    void makeEndpoint() {
        // The factory keeps the listener's callbacks in the log, where a test calls ready or
        // failed in place of a real bind. A later listener overwrites them, so the log speaks for
        // the newest one. Capturing the log and not the fixture keeps it alive with the endpoint.
        endpoint = MetricsEndpoint::create(snapshots, settings, executor,
                                           [log = listenerLog](LoopbackListener::Events events) {
                                               log->events = std::move(events);
                                               return std::make_unique<QuietListener>(log);
                                           });
        services->endpoint = endpoint;
    }

    // Both are stopped before the last drain, so work queued by stopping runs while the members it
    // may touch still exist.
    ~SettingsFixture() {
        endpoint->stop();
        history->stop(false);
        executor->runUntilIdle();
    }

    void run() { executor->runUntilIdle(); }

    // Members are initialised in the order they are declared, and later ones read earlier ones:
    // the defaults feed both settings objects, the models feed the snapshots, and the hub takes
    // four of them. Keep that order when adding one.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<MenuBarSettings> menuBarSettings =
        std::make_shared<MenuBarSettings>(defaults, true);
    std::shared_ptr<FakeMenuBar> menuBar = std::make_shared<FakeMenuBar>(menuBarSettings, true);
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    std::shared_ptr<ActivationPolicyController> policy = std::make_shared<ActivationPolicyController>(
        std::make_shared<NoPolicy>(), Logger(LogSubsystem::app, "lifecycle"), false);
    ModuleModels models{scheduler, executor, std::make_shared<FakeRunningApplications>()};
    std::shared_ptr<LiveSnapshotService> snapshots =
        LiveSnapshotService::create(models, nullptr, true, executor);
    std::shared_ptr<QuietListener::Log> listenerLog = std::make_shared<QuietListener::Log>();
    std::shared_ptr<HistoryController> history;
    std::shared_ptr<MetricsEndpoint> endpoint;
    std::shared_ptr<DesktopServices> services =
        std::make_shared<DesktopServices>(settings, menuBarSettings, policy, loginItem);
};

}  // namespace quillmere::testing
