#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/SystemEvents.h"
#include "App/Models/SamplingLease.h"
#include "App/Recording/InsightNotifying.h"
#include "App/Recording/InsightsFeeds.h"
#include "Core/Duration.h"
#include "Core/FeedListener.h"
#include "Core/StatusLevel.h"
#include "Insights/Explanation.h"
#include "Insights/FindingChange.h"
#include "Insights/InsightsEngine.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"
#include "Store/EventPayload.h"
#include "Store/EventToken.h"
#include "Store/HistoryRecorder.h"
#include "Store/SeriesKey.h"

namespace quillmere {
class HistoryController;
}

namespace quillmere {

// The app's one owner of the insights engine. It feeds the engine with every
// accepted reading of the module models' feeds, whoever leased them; while
// "Analyze in Background" is on it holds the leases that keep those readings
// coming every 10 seconds, plus a process-list lease whose interval follows
// the engine's wish for process detail. Findings that begin or end become
// insights on screen, anomaly events in the history, and (when allowed)
// notifications, at most one of each kind every 30 minutes.
//
// Time: the engine counts seconds of the monotonic clock; a reading's own
// timestamp for readings, the clock now for everything else.
//
// Main thread only. Made through make(), since feed listeners and replies
// hold it weakly.
class InsightsController : public std::enable_shared_from_this<InsightsController> {
public:
    static constexpr Duration backgroundInterval = std::chrono::seconds(10);
    static constexpr Duration processBaselineInterval = std::chrono::seconds(60);
    static constexpr Duration processDetailInterval = std::chrono::seconds(5);
    static constexpr double notificationSpacing = 1800;  // seconds per finding kind
    static constexpr double idleRefreshInterval = 10;    // seconds
    static constexpr std::size_t recentLimit = 50;

    // One insight on screen. Dates are seconds since 1970.
    struct Insight {
        FindingID id;
        Finding finding;
        Explanation explanation;
        double started = 0;
        std::optional<double> ended;

        friend bool operator==(const Insight&, const Insight&) = default;
    };

    // A dashed line on a chart at an enabled alert rule's threshold.
    struct Threshold {
        float value = 0;
        StatusLevel level = StatusLevel::high;
        std::string label;

        friend bool operator==(const Threshold&, const Threshold&) = default;
    };

    // What the platform provides, replaceable in tests.
    struct Environment {
        std::shared_ptr<MainExecutor> main;
        // Monotonic nanoseconds, the clock of the readings' timestamps.
        std::function<std::uint64_t()> monotonic;
        // The current date in seconds since 1970.
        std::function<double()> currentDate;
        // The history recorder while recording is on; null otherwise. The
        // app passes recorderOf(its history controller).
        std::function<std::shared_ptr<HistoryRecorder>()> recorder;
        // Low Power Mode now and its changes; none means never on.
        std::shared_ptr<SystemEvents> systemEvents;
    };

    // The running recorder of a history controller, held weakly.
    static std::function<std::shared_ptr<HistoryRecorder>()> recorderOf(
        std::weak_ptr<HistoryController> history);

    static std::shared_ptr<InsightsController> make(InsightsFeeds feeds,
                                                    std::shared_ptr<AppSettings> settings,
                                                    bool hasBattery,
                                                    std::shared_ptr<InsightNotifying> notifier,
                                                    Environment environment);

    InsightsController(const InsightsController&) = delete;
    InsightsController& operator=(const InsightsController&) = delete;
    // Releases nothing: the app stops the controller first.
    ~InsightsController() = default;

    void start();
    // Ends every finding (each joins `recent` and closes its event) and
    // releases every lease and listener.
    void stop();

    void startBackgroundAnalysis();
    void stopBackgroundAnalysis();
    // The user's "Analyze in Background" switch; while stopped only the
    // setting changes.
    void setAnalyzesInBackground(bool on);
    // The user's "Send Notifications" switch: on asks for permission and
    // stores the answer. `done` runs once the setting is stored.
    void setNotificationsEnabled(bool on, std::function<void()> done = {});

    // Replaces the stored rule of the same kind; an equal rule, or a kind the
    // settings do not hold, changes nothing.
    void updateRule(const AlertRule& rule);
    std::optional<AlertRule> enabledRule(AlertRule::Kind kind) const;
    std::vector<Threshold> alertThresholds(AlertRule::Kind kind) const;

    // The series a finding kind's history event belongs to; none for fan
    // spin-ups, process leaks and throttling.
    static std::optional<SeriesKey> historySeries(FindingKind kind);
    // The event payload of a finding: its kind's raw value and its evidence's
    // numbers; none when they cannot be stored.
    static std::optional<EventPayload> historyPayload(const Finding& finding);

    const std::vector<Insight>& active() const { return active_; }
    const std::vector<Insight>& recent() const { return recent_; }
    std::uint64_t revision() const { return revision_; }
    double startedAt() const { return startedAt_; }
    const InsightsEngine& engine() const { return engine_; }
    const std::shared_ptr<AppSettings>& settings() const { return settings_; }
    Observers& observers() { return observers_; }
    bool isRunning() const { return isRunning_; }
    bool isAnalyzingInBackground() const { return !backgroundLeases_.empty(); }
    // The interval of the held process-list lease, if any.
    std::optional<Duration> processLeaseInterval() const;

private:
    // An event being opened on the recorder: closes wait for its token.
    struct PendingEventToken {
        bool resolved = false;
        std::optional<EventToken> token;
        std::vector<std::function<void(std::optional<EventToken>)>> waiting;

        void resolve(std::optional<EventToken> value);
        void whenResolved(std::function<void(std::optional<EventToken>)> then);
    };

    InsightsController(InsightsFeeds feeds, std::shared_ptr<AppSettings> settings, bool hasBattery,
                       std::shared_ptr<InsightNotifying> notifier, Environment environment);

    double engineNow() const;
    double dateOf(double engineTime, double now) const;
    double historyTime(double engineTime) const;

    void startListeners();
    void lowPowerModeChanged(bool on);
    template <class P, class Make>
    void listen(MetricFeed<P>* feed, Make makeUpdate);
    void ingest(const SystemUpdate& update, double time);
    void updateProcessLease();
    void apply(const std::vector<FindingChange>& changes, bool fromProcessData);
    void refresh(const std::vector<Insight>& ended, double now);
    Insight insight(const Finding& finding, double now) const;
    void openHistoryEvent(const Finding& finding);
    void closeHistoryEvent(const Finding& finding);
    void considerNotification(const Finding& finding, double now);

    std::vector<Insight> active_;
    std::vector<Insight> recent_;
    std::uint64_t revision_ = 0;
    double startedAt_ = 0;
    Observers observers_;
    InsightsEngine engine_;
    InsightsFeeds feeds_;
    std::shared_ptr<AppSettings> settings_;
    bool hasBattery_ = false;
    std::shared_ptr<InsightNotifying> notifier_;
    Environment environment_;
    std::vector<FeedListener> listeners_;
    std::unique_ptr<SystemEvents::Observation> lowPowerObserver_;
    std::vector<SamplingLeasePtr> backgroundLeases_;
    struct ProcessLease {
        SamplingLeasePtr lease;
        Duration interval;
    };
    std::optional<ProcessLease> processLease_;
    std::unordered_map<FindingID, std::shared_ptr<PendingEventToken>> eventTokens_;
    std::map<FindingKind, double> lastNotified_;
    double lastRefresh_ = -std::numeric_limits<double>::infinity();
    bool isRunning_ = false;
    Logger logger_{"com.kestrova.quillmere", "insights"};
};

}  // namespace quillmere
