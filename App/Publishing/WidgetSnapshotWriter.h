#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/SystemEvents.h"
#include "App/Publishing/SnapshotSource.h"
#include "App/Publishing/TrendSamples.h"
#include "App/Publishing/WidgetPresence.h"
#include "Core/Duration.h"
#include "Integration/WidgetDisplay.h"
#include "Integration/WidgetReloadBudget.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// Keeps the widget file current while at least one widget is placed, and
// asks the widgets to reload within the reload budget.
//
// Two loops run on the main executor, each a chain of postAfter steps that
// holds the writer weakly:
//   - the presence loop asks WidgetPresence at start, then every hour (every
//     two minutes while the answer is unknown); wake, app activation and a
//     change of the placements ask again in between. A widget placed while
//     the app runs is thus found at once, and the write loop it starts
//     writes its first file at once and the later ones at its interval;
//   - the write loop runs while widgets are present: it seeds the trend from
//     history, then takes a snapshot every `interval`, writes the file when
//     the digest or palette changed, the budget allows a reload, or
//     `rewriteAfter` has passed, and reloads the timelines when allowed.
// Nothing is written while no widget is placed, and a check that finds none
// removes the file.
//
// Main thread only.
class WidgetSnapshotWriter : public std::enable_shared_from_this<WidgetSnapshotWriter> {
public:
    struct Timing {
        Duration interval;               // pause between ticks; sampling interval
        Duration timeout;                // wait for fresh readings
        double rewriteAfter;             // seconds: rewrite an unchanged file after this
        Duration presenceCheck;          // pause after a check that got an answer
        Duration presenceRetry;          // pause after a check that got none
        double activationCheckSpacing;   // seconds: minimum age of the last check on activation

        // The app's values.
        static Timing standard();
    };

    // Seeds the trend when a write loop starts; calls its argument once on
    // the main thread.
    using Seed = std::function<void(std::function<void(TrendSamples)>)>;
    // Registers for app activation; the observation ends when destroyed.
    using ActivationObserver =
        std::function<std::unique_ptr<SystemEvents::Observation>(std::function<void()>)>;

    struct Dependencies {
        std::shared_ptr<SnapshotSource> snapshots;
        std::optional<WidgetSnapshotStore> store;  // none without an app-group folder
        std::shared_ptr<WidgetPresence> presence;
        Timing timing = Timing::standard();
        std::function<double()> clock;  // seconds since 1970
        Seed seed;                       // optional
        std::function<std::optional<std::string>()> palette;
        std::shared_ptr<MainExecutor> main;
        std::shared_ptr<SystemEvents> systemEvents;  // wake; optional
        ActivationObserver observeActivation;        // optional
    };

    static std::shared_ptr<WidgetSnapshotWriter> make(Dependencies dependencies);

    // The app's seed: the last hour of recorded history, read at the time of
    // each call; empty once the controller is gone or recording is off.
    static Seed historySeed(std::weak_ptr<HistoryController> history,
                            std::shared_ptr<const AppSettings> settings,
                            std::function<double()> clock, std::shared_ptr<Executor> main);

    explicit WidgetSnapshotWriter(Dependencies dependencies);
    ~WidgetSnapshotWriter();
    WidgetSnapshotWriter(const WidgetSnapshotWriter&) = delete;
    WidgetSnapshotWriter& operator=(const WidgetSnapshotWriter&) = delete;

    // Installs the wake and activation observers and starts the presence
    // loop, whose first check runs at once. Without a store it logs once and
    // does nothing, ever.
    void start();
    // Cancels both loops and the observers. The file stays.
    void stop();

    // What the loops and the events call; public for the app shell's
    // activation hook and for tests.
    void checkPresence(std::function<void(bool known)> done = {});
    void checkPresenceOnActivation();
    // The placements changed: asks at once, or once more after the answer
    // of a check in flight, which may have read the placements before the
    // change.
    void checkPresenceOnPlacementChange();

    // --- Read access, for tests and diagnostics. ---
    bool isWriting() const { return loop_.has_value(); }
    bool isCheckingPresence() const { return isCheckingPresence_; }
    const TrendSamples& trend() const { return trend_; }
    const WidgetReloadBudget& reloadBudget() const { return reloadBudget_; }
    double lastWrite() const { return lastWrite_; }
    const std::optional<WidgetDisplay>& lastDisplay() const { return lastDisplay_; }
    const std::optional<WidgetDisplay>& reloadedDisplay() const { return reloadedDisplay_; }

private:
    static constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

    void presenceStep(std::uint64_t generation);
    void startLoop();
    void stopLoop();
    void seedTrendIfNeeded(std::function<void()> done);
    void tick(std::uint64_t loop);
    void writeOnce(std::uint64_t loop, std::function<void()> done);
    void finishWrite(const MetricsSnapshot& snapshot);
    WidgetReloadBudget::Change reloadChange(const WidgetDisplay& display,
                                            const std::optional<std::string>& palette) const;
    bool isCurrentLoop(std::uint64_t loop) const { return loop_ && *loop_ == loop; }

    std::shared_ptr<SnapshotSource> snapshots_;
    std::optional<WidgetSnapshotStore> store_;
    std::shared_ptr<WidgetPresence> presence_;
    Timing timing_;
    std::function<double()> clock_;
    Seed seed_;
    std::function<std::optional<std::string>()> palette_;
    std::shared_ptr<MainExecutor> main_;
    std::shared_ptr<SystemEvents> systemEvents_;
    ActivationObserver observeActivation_;

    std::optional<std::string> lastPalette_;
    TrendSamples trend_;
    // The running write loop's number; a step of an older loop finds another
    // number (or none) and ends.
    std::optional<std::uint64_t> loop_;
    std::uint64_t nextLoop_ = 0;
    DelayedTaskHandle loopSleep_;
    WaitCancellation loopCancellation_;  // ends a tick's wait when the loop stops
    std::optional<std::uint64_t> presenceTask_;
    std::uint64_t nextPresence_ = 0;
    DelayedTaskHandle presenceSleep_;
    std::unique_ptr<SystemEvents::Observation> wakeObserver_;
    std::unique_ptr<SystemEvents::Observation> activeObserver_;
    std::unique_ptr<SystemEvents::Observation> placementObserver_;
    bool isCheckingPresence_ = false;
    // Checks in flight, and whether the placements changed since the newest
    // of them began.
    int checksInFlight_ = 0;
    bool placementsChangedSinceCheck_ = false;
    double lastPresenceCheck_ = minusInfinity;
    std::optional<WidgetDisplay> lastDisplay_;
    double lastWrite_ = minusInfinity;
    std::optional<WidgetDisplay> reloadedDisplay_;
    std::optional<std::string> reloadedPalette_;
    WidgetReloadBudget reloadBudget_;
    Logger logger_;
};

}  // namespace quillmere
