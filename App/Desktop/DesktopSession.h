#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Desktop/DesktopLeaseCoordinator.h"
#include "App/Desktop/DesktopPalette.h"
#include "App/Desktop/DesktopSection.h"
#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/FrameClock.h"
#include "App/Desktop/FrameState.h"
#include "App/Desktop/HistoryPageModel.h"
#include "App/Desktop/InsightsPageState.h"
#include "App/Desktop/ModulePageStates.h"
#include "App/Desktop/OverviewTiles.h"
#include "App/Desktop/ProcessActionsModel.h"
#include "App/Desktop/ProcessTableModel.h"
#include "App/Desktop/SiliconPageStates.h"
#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/UserDefaults.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/ProcessesPageState.h"
#include "Providers/ProcessSample.h"

namespace quillmere {

// The state of one open desktop window: the selected section, one frame
// state per live page, the History page model, the process table, the
// command palette, the process search text and whether the window can be
// seen, with the lease coordinator that samples what the visible section
// needs. Made by the window controller when the window opens, torn down when
// it closes; the selection survives in "desktop.selection".
//
//   auto session = DesktopSession::create(models, overview, services, hasBattery, defaults, clock);
//   session->setVisible(true);                // leases for the selected section
//   session->setSelection(DesktopSection::cpu);
//   session->tearDown();                      // no palette, no leases, nothing bound
//
// Main thread only. Closures it hands out (clock, overview, palette) hold it
// weakly, so nothing keeps a closed session alive.
class DesktopSession : public std::enable_shared_from_this<DesktopSession> {
    struct PassKey {};

public:
    using Date = std::chrono::system_clock::time_point;
    static constexpr std::string_view selectionKey = "desktop.selection";

    // What tests replace: the wall clock and how leases are taken (by default
    // from the models).
    struct Environment {
        std::function<Date()> now;  // the system clock when empty
        DesktopLeaseCoordinator::Acquire acquire;
    };

    enum class Property {
        selection,
        windowVisible,
        palette,
        processSearch,
        confirmsHistoryDelete,
    };

    // Restores the selection, binds every frame state and takes no lease (the
    // window is not visible yet).
    static std::shared_ptr<DesktopSession> create(ModuleModels models,
                                                  std::shared_ptr<OverviewTiles> overview,
                                                  std::shared_ptr<DesktopServices> services,
                                                  bool hasBattery,
                                                  std::shared_ptr<UserDefaults> defaults,
                                                  std::shared_ptr<FrameClock> clock);
    static std::shared_ptr<DesktopSession> create(ModuleModels models,
                                                  std::shared_ptr<OverviewTiles> overview,
                                                  std::shared_ptr<DesktopServices> services,
                                                  bool hasBattery,
                                                  std::shared_ptr<UserDefaults> defaults,
                                                  std::shared_ptr<FrameClock> clock,
                                                  Environment environment);

    DesktopSession(PassKey, ModuleModels models, std::shared_ptr<OverviewTiles> overview,
                   std::shared_ptr<DesktopServices> services, bool hasBattery,
                   std::shared_ptr<UserDefaults> defaults, std::shared_ptr<FrameClock> clock,
                   Environment environment);
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // A change stores the raw value under "desktop.selection", calls
    // onSelectionChange and updates the leases; the current value again does
    // nothing.
    DesktopSection selection() const { return selection_.get(); }
    void setSelection(DesktopSection section);

    // From the window controller: a change only. A hidden session holds no
    // leases; its states stay bound and keep collecting dirty flags. Shown
    // again, the process states are read again on the next frame: they show
    // only what was read since (processes read before may have ended).
    void setVisible(bool visible);
    bool isVisible() const { return windowVisible_.get(); }
    bool windowVisible() const { return windowVisible_.get(); }

    // The clock's frame work: refreshes the dirty states in table order.
    void refreshFrame();

    // Opens the command palette (debug commands when asked); none while the
    // app has no palette to offer. Closing is setPalette(nullptr).
    void openPalette(bool includeDebug);
    const std::shared_ptr<DesktopPalette>& palette() const { return palette_; }
    void setPalette(std::shared_ptr<DesktopPalette> palette);

    // What the palette's process search does: the Processes page, filtered.
    void findProcess(std::string text);

    const std::string& processSearch() const { return processSearch_.get(); }
    void setProcessSearch(std::string text) { processSearch_.set(std::move(text)); }

    bool confirmsHistoryDelete() const { return confirmsHistoryDelete_.get(); }
    void setConfirmsHistoryDelete(bool value) { confirmsHistoryDelete_.set(value); }

    // Filters the Processes page to one process, selects its row as soon as
    // the table has it, and shows the page.
    void showProcess(std::int32_t pid);
    // Shows the History page at a moment, with a range wide enough for it.
    void showInHistory(Date date);
    void showHistoryRange(HistoryRange range);

    // No palette, no leases, link invalidated, every state unbound. The
    // session is not used again.
    void tearDown();

    // Told when one property changes (the palette: on every assignment).
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        switch (property) {
            case Property::selection:
                return selection_.observe(owner, std::move(handle));
            case Property::windowVisible:
                return windowVisible_.observe(owner, std::move(handle));
            case Property::palette:
                return paletteObservers_.add(owner, std::move(handle));
            case Property::processSearch:
                return processSearch_.observe(owner, std::move(handle));
            case Property::confirmsHistoryDelete:
                break;
        }
        return confirmsHistoryDelete_.observe(owner, std::move(handle));
    }

    // Set by the window controller: retitles the window.
    std::function<void(DesktopSection)> onSelectionChange = [](DesktopSection) {};

    // The frame states, in the order they are made and refreshed.
    std::shared_ptr<FrameState<CPUPageState>> cpu;
    std::shared_ptr<FrameState<MemoryPageState>> memory;
    std::shared_ptr<FrameState<NetworkPageState>> network;
    std::shared_ptr<FrameState<BatteryPageState>> battery;
    std::shared_ptr<FrameState<std::optional<ProcessSnapshot>>> processes;
    std::shared_ptr<FrameState<ProcessesPageState>> processList;
    std::shared_ptr<FrameState<FeedState<CPUClusterSample>>> clusters;
    std::shared_ptr<FrameState<GPUPageState>> gpu;
    std::shared_ptr<FrameState<SensorsPageState>> sensors;
    std::shared_ptr<FrameState<PowerPageState>> power;
    std::shared_ptr<FrameState<DiskPageState>> disk;
    // Only with history control.
    std::shared_ptr<HistoryPageModel> history;
    // Only with insights control.
    std::shared_ptr<FrameState<InsightsPageState>> insights;

    ProcessTableModel processTable;
    // Quit, force quit and reveal of the Processes page; reveals through
    // the services' showFile.
    std::shared_ptr<ProcessActionsModel> processActions;

    const ModuleModels& models() const { return models_; }
    const std::shared_ptr<OverviewTiles>& overview() const { return overview_; }
    const std::shared_ptr<DesktopServices>& services() const { return services_; }
    const std::shared_ptr<FrameClock>& clock() const { return clock_; }
    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }
    bool hasBattery() const { return hasBattery_; }
    const DesktopLeaseCoordinator& leases() const { return leases_; }

private:
    void start();
    void updateLeases();
    template <class Value>
    std::shared_ptr<FrameState<Value>> makeState(
        std::function<Value()> read,
        std::vector<typename FrameState<Value>::ObserveOperation> models);

    ModuleModels models_;
    std::shared_ptr<OverviewTiles> overview_;
    std::shared_ptr<DesktopServices> services_;
    std::shared_ptr<FrameClock> clock_;
    std::shared_ptr<UserDefaults> defaults_;
    bool hasBattery_;
    std::function<Date()> now_;
    DesktopLeaseCoordinator leases_;
    std::function<void()> wake_;

    ObservableValue<DesktopSection> selection_{DesktopSection::overview};
    ObservableValue<bool> windowVisible_{false};
    std::shared_ptr<DesktopPalette> palette_;
    Observers paletteObservers_;
    ObservableValue<std::string> processSearch_{std::string()};
    ObservableValue<bool> confirmsHistoryDelete_{false};
};

}  // namespace quillmere
