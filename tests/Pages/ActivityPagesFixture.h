#pragma once

#include <QApplication>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryPageModel.h"
#include "App/Pages/Qt/HistoryPage.h"
#include "App/Pages/Qt/InsightsPage.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "App/Recording/RecordedMetric.h"
#include "App/Recording/RecordedMetricCatalog.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "Insights/FindingKind.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryReader.h"
#include "Store/HistorySchema.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/Recording/RecordingHarness.h"

namespace quillmere::testing {

// 2023-11-14 22:00 UTC: the end of the day the History fixtures show.
inline constexpr double activityDayEnd = 1'700'000'400;

// A laptop's day in two-minute buckets: asleep from 02:00 to 09:00 (no
// readings), a busy afternoon with a throttling episode at 15:00, a memory
// leak that grows all day, the battery draining until the charger comes.
inline PointsBySeries activityDay(bool hasBattery = true) {
    PointsBySeries points;
    const double start = activityDayEnd - 86400;
    const auto groups = HistoryChartGroup::groups(hasBattery);
    const auto add = [&](const std::string& id, std::size_t line, auto value, double spread = 0.3) {
        for (const auto& group : groups) {
            if (group.id != id) {
                continue;
            }
            auto& list = points[group.lines[line].key];
            for (double t = start; t < activityDayEnd; t += 120) {
                const double hour = (t - start) / 3600;
                if (hour > 2 && hour < 9) {
                    continue;
                }
                const double v = value(hour, t);
                list.push_back({t, static_cast<float>(v * (1 - spread)), static_cast<float>(v),
                                static_cast<float>(v * (1 + spread)), 12});
            }
        }
    };
    const auto busy = [](double h) { return h > 15 && h < 15.7 ? 1.0 : 0.0; };
    const auto wiggle = [](double t) { return 0.5 + 0.5 * std::sin(t / 517.0) * std::cos(t / 1301.0); };
    add("cpu", 0, [&](double h, double t) { return 0.12 + 0.1 * wiggle(t) + 0.55 * busy(h); });
    add("cpu", 1, [&](double h, double t) { return 0.08 + 0.07 * wiggle(t) + 0.4 * busy(h); });
    add("cpu", 2, [&](double, double t) { return 0.03 + 0.02 * wiggle(t); });
    add("clusters", 0, [&](double h, double t) { return 0.1 + 0.15 * wiggle(t) + 0.6 * busy(h); });
    add("clusters", 1, [&](double, double t) { return 0.2 + 0.1 * wiggle(t); });
    add("gpu", 0, [&](double h, double t) { return 0.05 + 0.1 * wiggle(t) + 0.3 * busy(h); });
    add("memory", 0, [](double h, double) { return (6.5 + h * 0.18) * (1 << 30); }, 0.02);
    add("memory", 1, [](double h, double) { return (0.4 + h * 0.03) * (1 << 30); }, 0.05);
    add("memory-pressure", 0, [](double h, double) { return h > 20 ? 1.0 : 0.0; }, 0);
    add("network", 0, [&](double, double t) { return 180e3 + 2.4e6 * wiggle(t) * wiggle(t * 3); });
    add("network", 1, [&](double, double t) { return 40e3 + 300e3 * wiggle(t * 2); });
    add("disk", 0, [&](double, double t) { return 1.2e6 * wiggle(t * 5); });
    add("disk", 1, [&](double h, double t) { return 0.6e6 * wiggle(t * 7) + 8e6 * busy(h); });
    add("disk-free", 0, [](double h, double) { return 212e9 - h * 0.2e9; }, 0.0);
    add("power", 0, [&](double h, double t) { return 6 + 5 * wiggle(t) + 18 * busy(h); });
    add("power", 1, [&](double h, double t) { return 2 + 3 * wiggle(t) + 12 * busy(h); });
    add("power", 2, [&](double h, double t) { return 0.5 + 1 * wiggle(t) + 4 * busy(h); });
    add("thermal", 0, [&](double h, double) { return busy(h) * 2 + (h > 14.5 && h < 16.5 ? 1 : 0); }, 0);
    if (hasBattery) {
        add("battery", 0, [](double h, double) { return h < 12 ? 0.95 - h * 0.02 : std::min(1.0, 0.6 + (h - 12) * 0.2); }, 0);
    }
    return points;
}

inline HistoryEvent activityEvent(EventKind kind, double hour, std::optional<double> hours = {},
                                  std::int64_t severity = 0) {
    HistoryEvent e;
    e.kind = kind;
    e.start = activityDayEnd - 86400 + hour * 3600;
    if (hours) {
        e.end = e.start + *hours * 3600;
    }
    e.severity = severity;
    return e;
}

inline std::vector<HistoryEvent> activityEvents() {
    auto anomaly = activityEvent(EventKind::anomaly, 15.1, 0.4, 2);
    anomaly.payload = EventPayload::make("cpu-anomaly");
    auto leak = activityEvent(EventKind::anomaly, 19.5, 1.2, 1);
    leak.payload = EventPayload::make("process-memory-leak");
    return {activityEvent(EventKind::sleep, 2),
            activityEvent(EventKind::wake, 9),
            activityEvent(EventKind::chargerUnplugged, 9.3),
            anomaly,
            activityEvent(EventKind::thermalThrottle, 15, 0.7, 2),
            leak,
            activityEvent(EventKind::chargerPlugged, 12)};
}

// The same day on a Linux desktop like the one the tests run on: no battery,
// so no charger either, no CPU cluster, GPU or power readings, and no
// thermal pressure, which Linux never records.
inline PointsBySeries desktopDay() {
    auto points = activityDay(false);
    for (const auto& group : HistoryChartGroup::groups(false)) {
        if (group.id == "clusters" || group.id == "gpu" || group.id == "power" ||
            group.id == "thermal") {
            for (const auto& line : group.lines) {
                points.erase(line.key);
            }
        }
    }
    return points;
}

// What the samplers of such a desktop say when they cannot read.
inline constexpr const char* desktopClustersReason =
    "CPU cluster data is not available on this computer";
inline constexpr const char* desktopGPUReason = "GPU activity is not available on this computer";
inline constexpr const char* desktopPowerReason =
    "Power readings are not available on this computer";

inline std::vector<HistoryEvent> desktopEvents() {
    auto events = activityEvents();
    std::erase_if(events, [](const HistoryEvent& e) {
        return e.kind == EventKind::chargerPlugged || e.kind == EventKind::chargerUnplugged;
    });
    return events;
}

// A small history database in a temporary folder, made from SQL rows and
// removed with it.
class StoredHistory {
public:
    explicit StoredHistory(const std::string& rows) : location_(root_.path() / "Quillmere") {
        location_.openReadWrite(HistoryMigrations(), true)->execute(rows);
    }

    const HistoryLocation& location() const { return location_; }

private:
    TemporaryDirectory root_;
    HistoryLocation location_;
};

// Anomalies recorded in the day before the app started: a CPU anomaly in
// the morning, a memory leak the evening before, and one whose tag this
// build does not know.
inline constexpr const char* earlierAnomalyRows =
    "INSERT INTO event (ts, end_ts, kind, severity, payload) VALUES "
    "(1699960000, 1699961500, 6, 2, '{\"tag\":\"process-memory-leak\"}'), "
    "(1699980000, 1699980900, 6, 1, '{\"tag\":\"cpu-anomaly\"}'), "
    "(1699990000, 1699990300, 6, 1, '{\"tag\":\"thermal-surprise\"}');";

// The busiest processes of a throttling afternoon, 42 minutes of six
// readings each.
inline ProcessWindowSummary busyProcesses() {
    ProcessWindowSummary summary;
    summary.minutes = 42;
    summary.samples = 252;
    const auto add = [&](const char* name, double cpu, double watts, double gigabytes) {
        summary.tallies[name] = {cpu * 252, watts * 252,
                                 static_cast<std::uint64_t>(gigabytes * (1ull << 30)), 42};
    };
    add("firefox", 1.82, 6.4, 2.3);
    add("rustc", 3.1, 9.8, 1.1);
    add("gnome-shell", 0.35, 1.2, 0.6);
    add("pipewire", 0.04, 0.2, 0.05);
    add("tracker-miner-fs-3", 0.125, 0.4, 0.2);
    add("code", 0.21, 0.7, 1.6);
    return summary;
}

// A desktop session with history and insights over fake models, and one of
// the activity pages on it, sized like the window's detail area. The
// window counts as hidden, so nothing loads: the History model shows what
// the fixture installs.
class ActivityPageHarness final : public QWidget {
public:
    enum class Page { history, insights };

    // With `storedRows`, history reads a database in a temporary folder made
    // of those rows.
    explicit ActivityPageHarness(Page which, Theme::Density density = Theme::Density::comfortable,
                                 std::function<void(ActivityPageHarness&)> arrange = {},
                                 std::string storedRows = {}) {
        fixture.settings->setDensity(density);
        if (storedRows.empty()) {
            fixture.withHistory();
        } else {
            stored = std::make_unique<StoredHistory>(storedRows);
            HistoryController::Dependencies d;
            d.settings = fixture.settings;
            d.scheduler = fixture.harness.scheduler;
            d.main = fixture.harness.executor;
            d.location = stored->location();
            d.reader = HistoryReader::make(stored->location(), fixture.harness.executor);
            d.timerFactory = fixture.harness.timers;
            d.makeRecorder = fixture.recorderFactory();
            d.loopQueue = fixture.harness.executor;
            d.eraseQueue = fixture.harness.executor;
            fixture.services->history = HistoryController::make(std::move(d));
        }
        InsightsController::Environment environment;
        environment.main = fixture.harness.executor;
        environment.monotonic = [] { return std::uint64_t{0}; };
        environment.currentDate = [] { return activityDayEnd; };
        fixture.services->insights = InsightsController::make(
            InsightsFeeds::from(fixture.models, true), fixture.settings, true, nullptr, environment);
        session = fixture.makeSession();
        if (arrange) {
            arrange(*this);
        }
        ViewEnvironment view;
        view.density = density;
        setViewEnvironment(*this, view);
        setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (which == Page::history) {
            page = new HistoryPage(*session, this, fixture.harness.executor);
        } else {
            page = new InsightsPage(*session, this, fixture.harness.executor);
        }
        layout->addWidget(page);
        resize(900, 1400);
        show();
        settle();
    }
    ~ActivityPageHarness() override {
        delete page;
        session->tearDown();
    }

    // A loaded day in the History model.
    void loadDay(bool withEvents = true) {
        session->history->setRange(HistoryRange::day);
        session->history->apply(activityDay(), withEvents ? activityEvents() : std::vector<HistoryEvent>{},
                                HistoryRange::day, activityDayEnd - 86400, activityDayEnd);
        settle();
    }
    // A machine without a battery: its History model draws no battery chart.
    // For the arrangement, before the page is made.
    void withoutBattery() {
        session->history = std::make_shared<HistoryPageModel>(fixture.services->history, false);
    }
    // Recording on such a desktop: its thermal sampler reads (never
    // pressure), its CPU cluster, GPU and power samplers cannot read, for
    // one recording interval. For the arrangement, before withoutBattery().
    void recordDesktop() {
        using C = RecordedMetricCatalog;
        using testing::Script;
        HistoryController::Dependencies d;
        d.settings = fixture.settings;
        d.scheduler = fixture.harness.scheduler;
        d.main = fixture.harness.executor;
        d.location = HistoryLocation(fixture.historyFolder.path() / "Quillmere");
        d.timerFactory = fixture.harness.timers;
        d.makeRecorder = fixture.recorderFactory();
        d.loopQueue = fixture.harness.executor;
        d.eraseQueue = fixture.harness.executor;
        d.metrics = {
            RecordedMetric::make<ClustersFake>([s = clustersScript] { return ClustersFake{s}; },
                                               C::clusters()),
            RecordedMetric::make<PowerFake>([s = powerScript] { return PowerFake{s}; }, C::power()),
            RecordedMetric::make<ThermalFake>([s = thermalScript] { return ThermalFake{s}; },
                                              C::thermal()),
            RecordedMetric::make<GPUFake>([s = gpuScript] { return GPUFake{s}; }, C::gpu()),
        };
        fixture.services->history = HistoryController::make(std::move(d));
        fixture.settings->setHistoryEnabled(true);
        fixture.services->history->start();
        clustersScript->fail(desktopClustersReason);
        powerScript->fail(desktopPowerReason);
        thermalScript->push(ThermalStatus{});
        gpuScript->fail(desktopGPUReason);
        tick();
    }
    // One recording interval of virtual time, and what it causes.
    void tick() {
        fixture.harness.executor->advance(std::chrono::seconds(10));
        settle();
    }
    using ClustersFake = testing::ScriptedProvider<CPUClusterSample, MetricID::cpuClusters>;
    using PowerFake = testing::ScriptedProvider<PowerSample, MetricID::power>;
    using ThermalFake = testing::ScriptedProvider<ThermalStatus, MetricID::thermal>;
    using GPUFake = testing::ScriptedProvider<GPUSample, MetricID::gpu>;
    std::shared_ptr<testing::Script<CPUClusterSample>> clustersScript =
        std::make_shared<testing::Script<CPUClusterSample>>();
    std::shared_ptr<testing::Script<PowerSample>> powerScript =
        std::make_shared<testing::Script<PowerSample>>();
    std::shared_ptr<testing::Script<ThermalStatus>> thermalScript =
        std::make_shared<testing::Script<ThermalStatus>>();
    std::shared_ptr<testing::Script<GPUSample>> gpuScript =
        std::make_shared<testing::Script<GPUSample>>();

    // The day of a desktop without a battery in the History model.
    void loadDesktopDay() {
        session->history->setRange(HistoryRange::day);
        session->history->apply(desktopDay(), desktopEvents(), HistoryRange::day,
                                activityDayEnd - 86400, activityDayEnd);
        settle();
    }
    // The insights page state the session shows.
    void showInsights(InsightsPageState state) {
        session->insights = FrameState<InsightsPageState>::create([state] { return state; });
    }
    // A page state that changes: `pushInsights` hands the page the next one,
    // as a frame of the window's clock does after the controller changed.
    void showChangingInsights(InsightsPageState first) {
        shownInsights = std::make_shared<InsightsPageState>(std::move(first));
        session->insights =
            FrameState<InsightsPageState>::create([shown = shownInsights] { return *shown; });
        session->insights->bind(
            {FrameState<InsightsPageState>::observingList(shownInsights, insightsChanged)}, {});
    }
    void pushInsights(InsightsPageState next) {
        *shownInsights = std::move(next);
        insightsChanged.notify();
        session->insights->refresh();
        settle();
    }
    Observers insightsChanged;
    std::shared_ptr<InsightsPageState> shownInsights;

    void settle() {
        fixture.harness.executor->runUntilIdle();
        QApplication::processEvents();
        if (auto* history = qobject_cast<HistoryPage*>(page)) {
            history->flush();
        }
        QApplication::processEvents();
    }

    std::unique_ptr<StoredHistory> stored;
    SessionFixture fixture;
    std::shared_ptr<DesktopSession> session;
    QWidget* page = nullptr;
};

// Insights of a busy afternoon: one active throttling finding, one ended
// CPU anomaly.
inline InsightsPageState busyInsightsState() {
    InsightsPageState state;
    InsightsController::Insight throttling;
    throttling.id = FindingID{FindingKind::throttling, std::nullopt};
    throttling.finding.severity = StatusLevel::high;
    throttling.explanation.headline = "The CPU is being slowed down to keep the computer cool.";
    throttling.explanation.details = {"Thermal pressure has been Heavy for 12 minutes.",
                                      "Busiest: firefox (180% CPU), gnome-shell (35% CPU)."};
    throttling.started = activityDayEnd - 2400;
    InsightsController::Insight anomaly;
    anomaly.id = FindingID{FindingKind::cpuAnomaly, std::nullopt};
    anomaly.finding.severity = StatusLevel::elevated;
    anomaly.explanation.headline = "CPU load was unusually high.";
    anomaly.explanation.details = {"It averaged 64%, where 15% is usual at this time."};
    anomaly.started = activityDayEnd - 7200;
    anomaly.ended = activityDayEnd - 5400;
    state.active = {throttling};
    state.recent = {anomaly};
    state.throttleState = ThrottleAnalyzer::State::throttling;
    state.analyzesInBackground = false;
    state.notificationsEnabled = true;
    state.rules = AlertRule::defaults();
    return state;
}

}  // namespace quillmere::testing
