#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/DesktopSession.h"
#include "App/Foundation/ActivationPolicyController.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Recording/HistoryController.h"
#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/SystemClockChanges.h"
#include "Store/WallClock.h"
#include "tests/Desktop/FakeDisplayLink.h"
#include "tests/Desktop/LeaseJournal.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere::testing {

// An overview whose visible tiles the test sets.
class FakeOverviewTiles final : public OverviewTiles {
public:
    std::vector<DashboardModule> modules{DashboardModule::cpu};
    std::function<void()> onChange;

    std::vector<DashboardModule> visibleModules() const override { return modules; }
    void setOnChange(std::function<void()> callback) override { onChange = std::move(callback); }
    // A saved change of the tiles.
    void change(std::vector<DashboardModule> next) {
        modules = std::move(next);
        if (onChange) {
            onChange();
        }
    }
};

class FakePalette final : public DesktopPalette {
public:
    explicit FakePalette(bool includeDebug) : includeDebug(includeDebug) {}
    bool includeDebug;
};

// The application's side of the taskbar policy, journalled.
class JournalApplier final : public ActivationPolicyApplying {
public:
    void setActivationPolicy(ActivationPolicy policy) override {
        calls.push_back(policy == ActivationPolicy::regular ? "regular" : "accessory");
    }
    void activate() override { calls.push_back("activate"); }
    std::vector<std::string> calls;
};

// No notice of the wall clock being set, and no thread watching for one.
class NoClockChanges final : public SystemClockChanges {
public:
    std::unique_ptr<Observation> observe(std::function<void()>) override {
        return std::make_unique<Observation>();
    }
};

// A desktop session over the real models on a manual scheduler, leases
// journalled, the wall clock fixed, a fake display link.
struct SessionFixture {
    // Where history is written. Declared first: the harness drains the
    // store's last queued work when it goes, and that work may still open
    // the database here.
    TemporaryDirectory historyFolder;
    SchedulerHarness harness;
    // The desktop applications the process rows take names and icons from.
    std::shared_ptr<FakeRunningApplications> applications = std::make_shared<FakeRunningApplications>();
    ModuleModels models{harness.scheduler, harness.executor, applications};
    std::shared_ptr<FakeOverviewTiles> overview = std::make_shared<FakeOverviewTiles>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<JournalApplier> dock = std::make_shared<JournalApplier>();
    std::shared_ptr<ActivationPolicyController> policy =
        std::make_shared<ActivationPolicyController>(dock, Logger(LogSubsystem::app, "policy"),
                                                     false);
    std::shared_ptr<DesktopServices> services =
        std::make_shared<DesktopServices>(settings, nullptr, policy, nullptr);
    std::shared_ptr<LeaseJournal> journal = std::make_shared<LeaseJournal>();
    FakeDisplayLinkSource links{harness.executor};
    DesktopSession::Date now = DesktopSession::Date(std::chrono::hours(24 * 365 * 50));
    int reasons = 0;

    SessionFixture() {
        services->makePalette = [](DesktopSession&, bool includeDebug) {
            return std::make_shared<FakePalette>(includeDebug);
        };
    }

    void withHistory() {
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = harness.scheduler;
        d.main = harness.executor;
        d.location = HistoryLocation(historyFolder.path() / "Quillmere");
        d.timerFactory = harness.timers;
        d.makeRecorder = recorderFactory();
        d.loopQueue = harness.executor;
        d.eraseQueue = harness.executor;
        services->history = std::make_shared<HistoryController>(std::move(d));
    }

    // Recorders whose work runs on the harness's executor, like everything
    // else here: turning recording on starts no store thread, so nothing a
    // test starts can still be running when the test, or the process, ends.
    HistoryController::RecorderFactory recorderFactory() {
        return [executor = harness.executor](std::vector<SeriesKey> keys, HistoryLocation location,
                                             std::shared_ptr<const SamplingTimerFactory> timers) {
            HistoryRecorder::Environment environment;
            environment.executor = executor;
            environment.clockChanges = std::make_shared<NoClockChanges>();
            environment.boot = "test-boot";
            return HistoryRecorder::make(
                std::move(keys), std::move(location), std::make_shared<SystemWallClock>(),
                [] { return MonotonicClock::now(); }, std::move(timers), std::move(environment));
        };
    }

    DesktopSession::Environment environment() {
        DesktopSession::Environment e;
        e.now = [this] { return now; };
        e.acquire = LeaseJournal::acquirer(journal);
        return e;
    }

    std::shared_ptr<DesktopSession> makeSession(std::shared_ptr<FrameClock> clock = nullptr) {
        if (!clock) {
            clock = FrameClock::create(harness.executor);
            clock->attach(links);
        }
        return DesktopSession::create(models, overview, services, true, defaults, clock,
                                      environment());
    }

    // A reading that makes the feed model tell its observers.
    template <class Model>
    void notify(Model& model) {
        using Reading = typename std::remove_reference_t<decltype(model.feed())>::Reading;
        model.feed().receive(
            Reading::unavailable(MetricError::unavailable("reason " + std::to_string(++reasons))));
    }
};

}  // namespace quillmere::testing
