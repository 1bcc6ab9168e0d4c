/*
 * Ties the desktop window to the app's models: it keeps the selected page, visibility and palette,
 * and holds page states read from the models. Those states are bound with a wake callback that
 * marks the frame clock dirty, and the clock's frame callback refreshes them. Changes of
 * selection, visibility or overview tiles lead to updateLeases(), which adjusts sampling. Sessions
 * are made through create(), which runs start() once a shared owner exists; tearDown() releases
 * the leases and cancels the states.
 */
#include "App/Desktop/DesktopSession.h"

#include <array>
#include <string>

#include "Core/LogSubsystem.h"
#include "Core/Signpost.h"

namespace quillmere {

namespace {

const Signpost& paletteSignpost() {
    static const Signpost signpost(LogSubsystem::desktop, "palette");
    return signpost;
}

// Both returns must stay temporaries: the coordinator can be neither copied nor moved, so it is
// built directly in the session's member.
DesktopLeaseCoordinator makeCoordinator(const ModuleModels& models, bool hasBattery,
                                        const DesktopLeaseCoordinator::Acquire& acquire) {
    if (acquire) {
        return DesktopLeaseCoordinator(acquire, hasBattery);
    }
    return DesktopLeaseCoordinator(models, hasBattery);
}

template <class Provider>
FeedState<typename Provider::Sample> feedState(const std::shared_ptr<FeedModel<Provider>>& model) {
    return FeedState<typename Provider::Sample>(*model);
}

}  // namespace

std::shared_ptr<DesktopSession> DesktopSession::create(ModuleModels models,
                                                       std::shared_ptr<OverviewTiles> overview,
                                                       std::shared_ptr<DesktopServices> services,
                                                       bool hasBattery,
                                                       std::shared_ptr<UserDefaults> defaults,
                                                       std::shared_ptr<FrameClock> clock) {
    // An empty environment means the system clock for the current time and leases taken from the
    // models.
    return create(std::move(models), std::move(overview), std::move(services), hasBattery,
                  std::move(defaults), std::move(clock), Environment{});
}

std::shared_ptr<DesktopSession> DesktopSession::create(ModuleModels models,
                                                       std::shared_ptr<OverviewTiles> overview,
                                                       std::shared_ptr<DesktopServices> services,
                                                       bool hasBattery,
                                                       std::shared_ptr<UserDefaults> defaults,
                                                       std::shared_ptr<FrameClock> clock,
                                                       Environment environment) {
    auto session = std::make_shared<DesktopSession>(
        PassKey{}, std::move(models), std::move(overview), std::move(services), hasBattery,
        std::move(defaults), std::move(clock), std::move(environment));
    // Cannot move into the constructor: weak_from_this() is still empty there, so the frame and
    // tile callbacks would never find the session.
    session->start();
    return session;
}

DesktopSession::DesktopSession(PassKey, ModuleModels models,
                               std::shared_ptr<OverviewTiles> overview,
                               std::shared_ptr<DesktopServices> services, bool hasBattery,
                               std::shared_ptr<UserDefaults> defaults,
                               std::shared_ptr<FrameClock> clock, Environment environment)
    : models_(std::move(models)),
      overview_(std::move(overview)),
      services_(std::move(services)),
      clock_(std::move(clock)),
      defaults_(std::move(defaults)),
      hasBattery_(hasBattery),
      now_(environment.now ? std::move(environment.now)
                           : [] { return std::chrono::system_clock::now(); }),
      leases_(makeCoordinator(models_, hasBattery, environment.acquire)) {
    // Captures the services object and not its present showFile, which may be filled in later;
    // until then the call returns false.
    processActions = ProcessActionsModel::system([services = services_](const std::string& path) {
        return services && services->showFile && services->showFile(path);
    });
    // The restored selection is read, never written back.
    if (auto stored = defaults_->string(selectionKey)) {
        // An unknown stored name is ignored and the selection keeps its initial value.
        if (auto section = desktopSectionFromRawValue(*stored)) {
            selection_.set(*section);
        }
    }
}

template <class Value>
std::shared_ptr<FrameState<Value>> DesktopSession::makeState(
    std::function<Value()> read, std::vector<typename FrameState<Value>::ObserveOperation> models) {
    auto state = FrameState<Value>::create(std::move(read));
    state->bind(models, wake_);
    return state;
}

void DesktopSession::start() {
    // Set before the first makeState() call, since each state is bound with it. The clock is held
    // weakly, so the states do not keep it alive through this callback.
    wake_ = [weakClock = std::weak_ptr<FrameClock>(clock_)] {
        if (auto clock = weakClock.lock()) {
            clock->markDirty();
        }
    };

    const ModuleModels& m = models_;
    cpu = makeState<CPUPageState>([model = m.cpu] { return CPUPageState(*model); },
                                  {FrameState<CPUPageState>::observing(m.cpu)});
    memory = makeState<MemoryPageState>([model = m.memory] { return MemoryPageState(*model); },
                                        {FrameState<MemoryPageState>::observing(m.memory)});
    network = makeState<NetworkPageState>(
        [model = m.network] { return NetworkPageState{model->rates(), model->unavailableReason()}; },
        {FrameState<NetworkPageState>::observing(m.network)});
    battery = makeState<BatteryPageState>([model = m.battery] { return BatteryPageState(*model); },
                                          {FrameState<BatteryPageState>::observing(m.battery)});
    processes = makeState<std::optional<ProcessSnapshot>>(
        [model = m.processes] { return model->currentSnapshot(); },
        {FrameState<std::optional<ProcessSnapshot>>::observing(m.processes)});
    processList = makeState<ProcessesPageState>(
        [model = m.processList] { return model->pageState(); },
        {FrameState<ProcessesPageState>::observing(m.processList)});
    clusters = makeState<FeedState<CPUClusterSample>>(
        [model = m.silicon.clusters] { return feedState(model); },
        {FrameState<FeedState<CPUClusterSample>>::observing(m.silicon.clusters)});
    // Built from two models, so it is bound to both; a model that is read but not observed could
    // change without waking the clock for this page.
    gpu = makeState<GPUPageState>(
        [gpu = m.silicon.gpu, power = m.silicon.power] {
            return GPUPageState{feedState(gpu), feedState(power)};
        },
        {FrameState<GPUPageState>::observing(m.silicon.gpu),
         FrameState<GPUPageState>::observing(m.silicon.power)});
    sensors = makeState<SensorsPageState>(
        [sensors = m.silicon.sensors, thermal = m.silicon.thermal] {
            return SensorsPageState{feedState(sensors), feedState(thermal)};
        },
        {FrameState<SensorsPageState>::observing(m.silicon.sensors),
         FrameState<SensorsPageState>::observing(m.silicon.thermal)});
    power = makeState<PowerPageState>(
        [power = m.silicon.power, battery = m.battery] {
            return PowerPageState{feedState(power), BatteryPageState(*battery)};
        },
        {FrameState<PowerPageState>::observing(m.silicon.power),
         FrameState<PowerPageState>::observing(m.battery)});
    disk = makeState<DiskPageState>([models = m.disk] { return DiskPageState(models); },
                                    {FrameState<DiskPageState>::observing(m.disk.disk),
                                     FrameState<DiskPageState>::observing(m.disk.available)});

    // History and insights are looked up once, here. If either service is missing now, its member
    // stays unset, so the other methods test it before use.
    if (services_->history) {
        history = std::make_shared<HistoryPageModel>(services_->history, hasBattery_);
    }
    if (auto controller = services_->insights) {
        insights = makeState<InsightsPageState>(
            [controller] { return InsightsPageState(*controller); },
            {FrameState<InsightsPageState>::observingList(controller, controller->observers())});
    }

    // Weak, because the session owns the clock and shares the tiles that store these callbacks;
    // strong captures would form a cycle.
    std::weak_ptr<DesktopSession> weak = weak_from_this();
    clock_->onFrame = [weak] {
        if (auto session = weak.lock()) {
            session->refreshFrame();
        }
    };
    overview_->setOnChange([weak] {
        if (auto session = weak.lock()) {
            session->updateLeases();
        }
    });
    // Gives the process table its starting rows; after this, refreshFrame() updates it only when
    // the list's revision moves.
    processTable.update(processList->value().rows);
}

void DesktopSession::setSelection(DesktopSection section) {
    // Choosing the current section again causes no write, notification or lease update.
    if (section == selection_.get()) {
        return;
    }
    defaults_->setString(selectionKey, std::string(rawValue(section)));
    selection_.set(section);
    // Runs after the new section is stored and set, so a handler that reads the selection sees the
    // new value.
    onSelectionChange(section);
    updateLeases();
}

void DesktopSession::setVisible(bool visible) {
    if (!windowVisible_.set(visible)) {
        return;
    }
    clock_->setVisible(visible);
    updateLeases();
    if (visible) {
        // The process feeds forget their readings when the window's leases
        // go, and tell nobody; what the states kept from then lists
        // processes that may have ended long since. Read again: they wait
        // for a fresh listing instead.
        processes->invalidate();
        processList->invalidate();
        // Requests a frame so that the invalidated states are read again even if no model reports
        // a change.
        wake_();
    }
}

// Passes the tiles whatever the page is; they count only while the overview is selected. Calling
// this when nothing changed costs a comparison and logs nothing.
void DesktopSession::updateLeases() {
    leases_.update(windowVisible_.get(), selection_.get(), overview_->visibleModules());
}

void DesktopSession::refreshFrame() {
    cpu->refresh();
    memory->refresh();
    network->refresh();
    battery->refresh();
    processes->refresh();
    // Taken before the refresh to tell whether the list moved, so the process table is not updated
    // on each frame.
    const auto listRevision = processList->revision();
    processList->refresh();
    if (processList->revision() != listRevision) {
        processTable.update(processList->value().rows);
    }
    clusters->refresh();
    gpu->refresh();
    sensors->refresh();
    power->refresh();
    disk->refresh();
    // Unset when there was no insights service at start(). The history model is not refreshed
    // here, since it is not one of the frame states.
    if (insights) {
        insights->refresh();
    }
}

void DesktopSession::openPalette(bool includeDebug) {
    paletteSignpost().interval("Palette open", [&] {
        // Leaves only the lambda; a palette that is already open stays as it is.
        if (!services_->makePalette) {
            return;
        }
        setPalette(services_->makePalette(*this, includeDebug));
    });
}

// Null closes the palette. The member is assigned before the notification so observers find the
// new value, and they are notified even when it is unchanged.
void DesktopSession::setPalette(std::shared_ptr<DesktopPalette> palette) {
    palette_ = std::move(palette);
    paletteObservers_.notify();
}

void DesktopSession::findProcess(std::string text) {
    // Set before the page switch, so code that reacts to the new selection already finds the
    // search text.
    setProcessSearch(std::move(text));
    setSelection(DesktopSection::processes);
}

void DesktopSession::showProcess(std::int32_t pid) {
    setProcessSearch(std::to_string(pid));
    processTable.storeSelection(std::nullopt);
    // applyFocus() takes no arguments, so the target and a fresh miss count must be in place
    // before it runs. The old stored selection is cleared first.
    processTable.focusPID = pid;
    processTable.focusMisses = 0;
    processTable.applyFocus();
    setSelection(DesktopSection::processes);
}

void DesktopSession::showInHistory(Date date) {
    if (history) {
        // The age in seconds plus a 20% margin, so the moment does not sit at the very edge of the
        // range. An age of 240 s becomes 288 and fits a five-minute length of 300; 270 s becomes
        // 324 and needs the next range.
        const double age =
            std::chrono::duration<double>(now_() - date).count() * 1.2;
        HistoryRange range = HistoryRange::day;
        // Ordered from shortest to longest, so the first that fits is the tightest. Day remains
        // when none fits, and a date in the future gives a negative age and takes the first.
        for (HistoryRange candidate : {HistoryRange::fiveMinutes, HistoryRange::fifteenMinutes,
                                       HistoryRange::hour, HistoryRange::sixHours}) {
            if (static_cast<double>(length(candidate).count()) >= age) {
                range = candidate;
                break;
            }
        }
        history->setRange(range);
        history->setSelection(date);
        history->setProcessFocus(ProcessFocus::time(date));
    }
    // Opens the page even without a history model; only the range and focus are skipped.
    setSelection(DesktopSection::history);
}

// Opens a span and not a moment, so it resets the process focus that showInHistory() would set.
void DesktopSession::showHistoryRange(HistoryRange range) {
    if (history) {
        history->setRange(range);
        history->resetProcessFocus();
    }
    setSelection(DesktopSection::history);
}

void DesktopSession::tearDown() {
    setPalette(nullptr);
    // Must come before the clock is invalidated, because setVisible() still uses the clock.
    setVisible(false);
    // Covers the case where setVisible(false) returned early. If it already released the leases,
    // the wanted and held tables are both empty and this does nothing.
    leases_.update(false, selection_.get(), {});
    clock_->invalidate();
    // Replaces the handler with one that does nothing, so later tile changes cannot take leases
    // again.
    overview_->setOnChange([] {});
    // Cancels each frame state made in start(). A state added there needs a line here and one in
    // refreshFrame().
    cpu->cancel();
    memory->cancel();
    network->cancel();
    battery->cancel();
    processes->cancel();
    processList->cancel();
    clusters->cancel();
    gpu->cancel();
    sensors->cancel();
    power->cancel();
    disk->cancel();
    if (insights) {
        insights->cancel();
    }
}

}  // namespace quillmere
