/*
 * Assembles the services a settings view needs from real controllers over an in-memory defaults
 * store, a temporary folder and fakes, and hands them over as one DesktopServices. The history
 * controller's three queues and the endpoint share the harness's executor, so a test decides when
 * their posted work runs. Tests steer the rest through the fakes' public fields and the events
 * kept in listenerLog.
 */
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
#include "Store/WallClock.h"
#include "tests/Shell/ShellFakes.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere::testing {

// The services hub of the settings page and the welcome window as a person
// would meet them, for views: every service present, history on disk, the
// endpoint listening, an update found. Nothing runs unless the test runs the
// executor; the history folder is removed at the end.
class SettingsSample : public SchedulerHarness {
public:
    SettingsSample() {
        char pattern[] = "/tmp/quillmere-settings-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array. Samples
        // alive together get separate folders.
        folder = mkdtemp(pattern);
        location = HistoryLocation(folder / "Quillmere");
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = scheduler;
        d.main = executor;
        d.location = location;
        d.reader = HistoryReader::make(location, executor);
        d.janitor = HistoryJanitor::make(location, std::make_shared<SystemWallClock>(), executor);
        d.timerFactory = timers;
        d.loopQueue = executor;
        d.eraseQueue = executor;
        history = HistoryController::make(std::move(d));
        endpoint = MetricsEndpoint::create(
            snapshots, settings, executor, [log = listenerLog](LoopbackListener::Events e) {
                // Kept on the shared log so a test can raise ready or failed itself; a later
                // listener's events replace these.
                log->events = std::move(e);
                return std::make_unique<QuietListener>(log);
            });
        services->menuBar = menuBar;
        services->history = history;
        services->endpoint = endpoint;
        services->updates = updates;
    }

    // The endpoint stops first, so that work it leaves on the executor still runs while the
    // members exist. The folder goes last, after queued history work has finished with it.
    ~SettingsSample() {
        endpoint->stop();
        executor->runUntilIdle();
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // About 2.4 MB of history on disk (written out: sizes count what is
    // allocated).
    void writeHistory(std::size_t bytes = 2'400'000) {
        // The file is only the letter x repeated, so it serves for its size and not for reading
        // records.
        std::filesystem::create_directories(location.directory());
        std::ofstream(location.databaseURL(), std::ios::binary) << std::string(bytes, 'x');
    }

    // Serving on the stored port, as after a start that bound it.
    void listen() {
        settings->setEndpointEnabled(true);
        endpoint->start();
        // QuietListener binds nothing, so readiness is raised by hand. This must follow start(),
        // since the events are empty until the factory above has run.
        listenerLog->events.ready(settings->endpointPort());
        executor->runUntilIdle();
    }

    std::filesystem::path folder;
    // A placeholder until the constructor body points it into the temporary folder.
    HistoryLocation location{std::filesystem::path("/nonexistent")};
    // Several initializers below use members declared above them, so the declaration order
    // matters.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<MenuBarSettings> menuBarSettings =
        std::make_shared<MenuBarSettings>(defaults, true);
    std::shared_ptr<FakeMenuBar> menuBar = std::make_shared<FakeMenuBar>(menuBarSettings, true);
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    std::shared_ptr<ActivationPolicyController> policy = std::make_shared<ActivationPolicyController>(
        std::make_shared<NoPolicy>(), Logger(LogSubsystem::app, "lifecycle"), false);
    ModuleModels models{scheduler, executor};
    std::shared_ptr<LiveSnapshotService> snapshots =
        LiveSnapshotService::create(models, nullptr, true, executor);
    std::shared_ptr<QuietListener::Log> listenerLog = std::make_shared<QuietListener::Log>();
    std::shared_ptr<HistoryController> history;
    std::shared_ptr<MetricsEndpoint> endpoint;
    std::shared_ptr<DesktopServices> services =
        std::make_shared<DesktopServices>(settings, menuBarSettings, policy, loginItem);
};

}  // namespace quillmere::testing
