/*
 * Feeds provider readings to the insights engine and passes the changes it returns on to history
 * events, notifications and the list of active findings. Listeners stamp each input with its
 * reading's own time; the resulting changes go through `apply`, which ends by adjusting how often
 * processes are listed. Sampling leases are kept apart from the listeners, so with background
 * analysis off the listeners stay attached while no lease is held here. Engine times are monotonic
 * seconds and become calendar dates only on the way out. The controller must be owned by a
 * shared_ptr before it starts.
 */
#include "App/Recording/InsightsController.h"

#include <algorithm>
#include <limits>

#include "App/Models/FeedSamplingLease.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightInputs.h"
#include "App/Recording/ProcessListLease.h"
#include "App/Recording/RecordedSeries.h"
#include "Core/ValueTexts.h"
#include "Insights/Explainer.h"
#include "Providers/ProcessListDemand.h"

namespace quillmere {

namespace {

// An unknown pressure has no level, and the memory listener then drops the whole update, used and
// swap figures included. The final return covers a value outside the enum.
std::optional<MemoryPressureLevel> pressureLevel(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return MemoryPressureLevel::normal;
        case MemoryPressure::warning:
            return MemoryPressureLevel::warning;
        case MemoryPressure::critical:
            return MemoryPressureLevel::critical;
        case MemoryPressure::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

// Plain memory pressure is left out on purpose: `considerNotification` accepts it only from high
// severity upwards.
bool notifiesAlways(FindingKind kind) {
    switch (kind) {
        case FindingKind::processMemoryLeak:
        case FindingKind::systemMemoryGrowth:
        case FindingKind::throttling:
        case FindingKind::cpuAlert:
        case FindingKind::memoryPressureAlert:
        case FindingKind::batteryAlert:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The state is set and the waiting list emptied before any callback runs, so one that calls
// `whenResolved` again is answered at once and does not alter the list being walked.
void InsightsController::PendingEventToken::resolve(std::optional<EventToken> value) {
    resolved = true;
    token = value;
    auto then = std::move(waiting);
    waiting.clear();
    for (auto& close : then) {
        close(token);
    }
}

// Runs `then` immediately if the answer is in, otherwise keeps it until `resolve`. An empty token
// is an answer too, so callers must check it.
void InsightsController::PendingEventToken::whenResolved(
    std::function<void(std::optional<EventToken>)> then) {
    if (resolved) {
        then(token);
    } else {
        waiting.push_back(std::move(then));
    }
}

// The listeners reach the controller through `weak_from_this`, which yields something usable only
// when a shared_ptr owns the object.
std::shared_ptr<InsightsController> InsightsController::make(
    InsightsFeeds feeds, std::shared_ptr<AppSettings> settings, bool hasBattery,
    std::shared_ptr<InsightNotifying> notifier, Environment environment) {
    return std::shared_ptr<InsightsController>(new InsightsController(
        feeds, std::move(settings), hasBattery, std::move(notifier), std::move(environment)));
}

// The engine reads its rules from the `settings` parameter, which is moved from further down.
// Members are initialized in declaration order, so `engine_` has to stay declared ahead of
// `settings_`.
InsightsController::InsightsController(InsightsFeeds feeds, std::shared_ptr<AppSettings> settings,
                                       bool hasBattery, std::shared_ptr<InsightNotifying> notifier,
                                       Environment environment)
    : engine_(InsightsEngine::Configuration{}, settings->alertRules()),
      feeds_(feeds),
      settings_(std::move(settings)),
      hasBattery_(hasBattery),
      notifier_(std::move(notifier)),
      environment_(std::move(environment)) {
    startedAt_ = environment_.currentDate();
}

// Nanoseconds to seconds: a monotonic reading of 2,500,000,000 becomes 2.5.
double InsightsController::engineNow() const {
    return static_cast<double>(environment_.monotonic()) / 1e9;
}

// Shifts the wall clock by the distance between the two engine times: with `now` at 100 and
// `engineTime` at 70, the result lies 30 seconds before the current date. Passing `now` in lets a
// batch of findings share one reading.
double InsightsController::dateOf(double engineTime, double now) const {
    return environment_.currentDate() + (engineTime - now);
}

// The same conversion as `dateOf`, but with a fresh reading of the monotonic clock.
double InsightsController::historyTime(double engineTime) const {
    return environment_.currentDate() - (engineNow() - engineTime);
}

// Holds the history controller weakly, so the recorder source does not keep it alive; once it is
// gone, callers get null and record nothing.
std::function<std::shared_ptr<HistoryRecorder>()> InsightsController::recorderOf(
    std::weak_ptr<HistoryController> history) {
    return [history = std::move(history)]() -> std::shared_ptr<HistoryRecorder> {
        const auto controller = history.lock();
        return controller ? controller->recorder() : nullptr;
    };
}

std::optional<Duration> InsightsController::processLeaseInterval() const {
    return processLease_ ? std::optional(processLease_->interval) : std::nullopt;
}

// --- Running ---

void InsightsController::start() {
    // A second start would add the low-power observer and the listeners over again.
    if (isRunning_) {
        return;
    }
    isRunning_ = true;
    startListeners();
    const auto& events = environment_.systemEvents;
    // Gives the engine a first value before any change is reported; without a source of system
    // events, the mode counts as off.
    ingest(SystemUpdate::lowPowerMode(events && events->isLowPowerModeEnabled()), engineNow());
    if (events) {
        // Notices may come on any thread; the engine is touched on main only.
        SystemEvents::Handlers handlers;
        // Nothing here has to be finished before sleep, so `ready` is called straight away.
        handlers.willSleep = [](std::function<void()> ready) { ready(); };
        handlers.didWake = [] {};
        handlers.lowPowerChanged = [weak = weak_from_this(), main = environment_.main](bool on) {
            main->post([weak, on] {
                if (auto self = weak.lock()) {
                    self->lowPowerModeChanged(on);
                }
            });
        };
        lowPowerObserver_ = events->observe(std::move(handlers));
    }
    if (settings_->insightsInBackground()) {
        startBackgroundAnalysis();
    }
}

void InsightsController::stop() {
    if (!isRunning_) {
        return;
    }
    // Cleared first, so the final `apply` leaves the process lease alone and a low-power notice
    // still queued on the main thread is ignored.
    isRunning_ = false;
    for (FeedListener& listener : listeners_) {
        listener.cancel();
    }
    listeners_.clear();
    stopBackgroundAnalysis();
    lowPowerObserver_.reset();
    // The changes from the reset take the usual path, so findings it ends get their history events
    // closed and the active list is rebuilt.
    apply(engine_.reset(engineNow()), false);
}

void InsightsController::lowPowerModeChanged(bool on) {
    if (isRunning_) {
        ingest(SystemUpdate::lowPowerMode(on), engineNow());
    }
}

// Attaches one listener that turns samples into engine updates. A null feed is skipped, as is a
// reading without a sample, and a maker that returns nothing leaves the engine untouched. The time
// is that of the reading, not of its delivery. The weak pointer lets the controller be destroyed
// while a feed still holds the listener.
template <class P, class Make>
void InsightsController::listen(MetricFeed<P>* feed, Make makeUpdate) {
    if (feed == nullptr) {
        return;
    }
    listeners_.push_back(feed->addListener(
        [weak = weak_from_this(), makeUpdate](const typename MetricFeed<P>::Reading& reading) {
            auto self = weak.lock();
            const auto* sample = reading.sample();
            if (!self || sample == nullptr) {
                return;
            }
            const double time = static_cast<double>(*reading.timestamp()) / 1e9;
            if (std::optional<SystemUpdate> update = makeUpdate(*sample)) {
                self->ingest(*update, time);
            }
        }));
}

// Old listeners are cancelled first, so calling this again does not feed the engine each sample
// twice.
void InsightsController::startListeners() {
    for (FeedListener& listener : listeners_) {
        listener.cancel();
    }
    listeners_.clear();
    listen(feeds_.cpu, [](const CPULoad& load) -> std::optional<SystemUpdate> {
        return SystemUpdate::cpu(load.total);
    });
    listen(feeds_.memory, [](const MemoryUsage& usage) -> std::optional<SystemUpdate> {
        const auto level = pressureLevel(usage.pressure);
        if (!level) {
            return std::nullopt;
        }
        return SystemUpdate::memory({static_cast<double>(usage.used), static_cast<double>(usage.total),
                                     static_cast<double>(usage.compressed),
                                     static_cast<double>(usage.swapUsed), *level});
    });
    listen(feeds_.thermal, [](const ThermalStatus& status) -> std::optional<SystemUpdate> {
        return SystemUpdate::thermal(status.isLimited());
    });
    listen(feeds_.clusters, [](const CPUClusterSample& sample) { return InsightInputs::clusters(sample); });
    listen(feeds_.gpu, [](const GPUSample& sample) -> std::optional<SystemUpdate> {
        return SystemUpdate::gpu(sample.thermalLimitedFraction);
    });
    listen(feeds_.power, [](const PowerSample& sample) -> std::optional<SystemUpdate> {
        // Dropped only when both the chip and the system figure are absent; a partial reading goes
        // through with its gaps.
        if (!sample.chip() && !sample.system) {
            return std::nullopt;
        }
        return SystemUpdate::power({sample.cpu, sample.gpu, sample.neuralEngine, sample.system});
    });
    listen(feeds_.sensors, [](const SensorsSample& sample) -> std::optional<SystemUpdate> {
        return InsightInputs::fans(sample);
    });
    // Process listings do not use `listen` because they enter the engine by a separate call and
    // pass true to `apply`, which then refreshes the findings even when nothing changed.
    if (feeds_.processList != nullptr) {
        listeners_.push_back(feeds_.processList->addListener(
            [weak = weak_from_this()](const MetricFeed<ProcessProvider>::Reading& reading) {
                auto self = weak.lock();
                const ProcessSample* sample = reading.sample();
                if (!self || sample == nullptr || !sample->listing) {
                    return;
                }
                const double time = static_cast<double>(*reading.timestamp()) / 1e9;
                self->apply(self->engine_.ingestProcesses(InsightInputs::processes(*sample->listing, time)),
                            true);
            }));
    }
    if (hasBattery_) {
        listen(feeds_.battery, [](const BatteryStatus& status) -> std::optional<SystemUpdate> {
            return SystemUpdate::battery(status.charge, status.state == BatteryState::discharging);
        });
    }
}

// The false lets `apply` skip the refresh when the update changed no finding and the idle interval
// has not passed.
void InsightsController::ingest(const SystemUpdate& update, double time) {
    apply(engine_.ingest(update, time), false);
}

// --- Background analysis ---

void InsightsController::startBackgroundAnalysis() {
    // Held leases double as the sign that analysis is on; taking them again would claim each feed
    // twice.
    if (!backgroundLeases_.empty()) {
        return;
    }
    // Feeds carry different sample types, so each lease is wrapped to fit into one list.
    const auto take = [this](auto* feed) {
        if (feed != nullptr) {
            backgroundLeases_.push_back(FeedSamplingLease::wrapping(feed->lease(backgroundInterval)));
        }
    };
    take(feeds_.cpu);
    take(feeds_.memory);
    take(feeds_.thermal);
    take(feeds_.clusters);
    take(feeds_.gpu);
    take(feeds_.power);
    take(feeds_.sensors);
    if (hasBattery_) {
        take(feeds_.battery);
    }
    logger_.info("Analyzing in background");
    // Has to follow the leases above: `updateProcessLease` reads an empty list as analysis being
    // off and would take nothing.
    updateProcessLease();
}

void InsightsController::stopBackgroundAnalysis() {
    for (const SamplingLeasePtr& lease : backgroundLeases_) {
        lease->release();
    }
    backgroundLeases_.clear();
    if (processLease_) {
        processLease_->lease->release();
        processLease_.reset();
    }
}

// The choice is stored and announced even while stopped; `start` reads it from the settings later.
void InsightsController::setAnalyzesInBackground(bool on) {
    if (settings_->insightsInBackground() == on) {
        return;
    }
    settings_->setInsightsInBackground(on);
    observers_.notify();
    if (!isRunning_) {
        return;
    }
    if (on) {
        startBackgroundAnalysis();
    } else {
        stopBackgroundAnalysis();
    }
}

// Brings the process lease in line with the cadence the engine asks for. Without background leases
// or a process feed it gives up any lease it holds, so it can be called after each change of
// state.
void InsightsController::updateProcessLease() {
    if (backgroundLeases_.empty() || feeds_.processList == nullptr) {
        if (processLease_) {
            processLease_->lease->release();
            processLease_.reset();
        }
        return;
    }
    const Duration wanted = engine_.processCadence() == InsightsEngine::ProcessCadence::detail
                                ? processDetailInterval
                                : processBaselineInterval;
    // Keeping a lease of the right interval avoids replacing it each time `apply` runs.
    if (processLease_ && processLease_->interval == wanted) {
        return;
    }
    // The new lease is in place before the old one goes, so the listing is
    // never unclaimed in between.
    auto claim = ProcessListDemand::shared()->claim();
    auto lease = std::make_unique<ProcessListLease>(feeds_.processList->lease(wanted), std::move(claim));
    std::optional<ProcessLease> old = std::move(processLease_);
    processLease_ = ProcessLease{std::move(lease), wanted};
    if (old) {
        old->lease->release();
    }
}

// --- Findings ---

InsightsController::Insight InsightsController::insight(const Finding& finding, double now) const {
    // An ended finding is explained as of its end, an open one as of now, so the explanation does
    // not draw on a later moment than the finding covers.
    const ExplanationContext context = engine_.explanationContext(finding.end.value_or(now));
    Insight result{finding.id, finding, Explainer::explain(finding, context), dateOf(finding.start, now),
                   std::nullopt};
    if (finding.end) {
        result.ended = dateOf(*finding.end, now);
    }
    return result;
}

void InsightsController::apply(const std::vector<FindingChange>& changes, bool fromProcessData) {
    // One clock reading serves the whole batch, so the insights and the notification spacing agree
    // on the time.
    const double now = engineNow();
    std::vector<Insight> ended;
    for (const FindingChange& change : changes) {
        if (change.kind == FindingChange::Kind::ended) {
            closeHistoryEvent(change.finding);
            Insight done = insight(change.finding, now);
            ended.push_back(done);
            // The newest goes to the front, so cutting the list to its limit drops the oldest.
            recent_.insert(recent_.begin(), std::move(done));
            if (recent_.size() > recentLimit) {
                recent_.resize(recentLimit);
            }
        } else {
            // Whatever is not an end opens a history event and is weighed for a notification.
            openHistoryEvent(change.finding);
            considerNotification(change.finding, now);
        }
    }
    // Changes and process listings refresh at once. Other readings do so only while a finding is
    // active and the idle interval has passed, which keeps explanations current without rebuilding
    // them for each sample.
    if (!changes.empty()) {
        refresh(ended, now);
    } else if (fromProcessData) {
        refresh({}, now);
    } else if (!active_.empty() && now - lastRefresh_ >= idleRefreshInterval) {
        refresh({}, now);
    }
    // The input just handled may have altered the cadence the engine wants, so the lease is
    // checked last.
    if (isRunning_) {
        updateProcessLease();
    }
}

void InsightsController::refresh(const std::vector<Insight>& ended, double now) {
    // Noted even when nothing turns out to differ, so the idle interval counts from the last
    // rebuild rather than the last visible change.
    lastRefresh_ = now;
    std::vector<Insight> current;
    for (const Finding& finding : engine_.findings()) {
        current.push_back(insight(finding, now));
    }
    // An ended insight forces the notice even if the active list is equal, because `recent_` has
    // changed and observers need to see it.
    if (current == active_ && ended.empty()) {
        return;
    }
    active_ = std::move(current);
    ++revision_;
    observers_.notify();
}

void InsightsController::considerNotification(const Finding& finding, double now) {
    if (!settings_->insightNotifications() || !notifier_) {
        return;
    }
    const FindingKind kind = finding.id.kind;
    const bool qualifies =
        notifiesAlways(kind) ||
        (kind == FindingKind::memoryPressure && finding.severity >= StatusLevel::high);
    if (!qualifies) {
        return;
    }
    // Spacing applies per kind, not per finding: a second leaking process soon after the first
    // stays silent. The time is stored only when something is posted, so suppressed findings do
    // not lengthen the wait.
    const auto last = lastNotified_.find(kind);
    if (last != lastNotified_.end() && now - last->second < notificationSpacing) {
        return;
    }
    lastNotified_[kind] = now;
    notifier_->post(finding);
}

// --- History events ---

std::optional<SeriesKey> InsightsController::historySeries(FindingKind kind) {
    // Links an event to the series that shows it. Fan spin-ups, process leaks and throttling have
    // none and return nothing.
    switch (kind) {
        case FindingKind::cpuAnomaly:
        case FindingKind::cpuAlert:
            return RecordedSeries::cpuTotal;
        case FindingKind::powerAnomaly:
            return RecordedSeries::powerSystem;
        case FindingKind::systemMemoryGrowth:
        case FindingKind::memoryPressure:
        case FindingKind::memoryPressureAlert:
            return RecordedSeries::memoryUsed;
        case FindingKind::batteryAlert:
            return RecordedSeries::batteryCharge;
        case FindingKind::fanSpinUp:
        case FindingKind::processMemoryLeak:
        case FindingKind::throttling:
            return std::nullopt;
    }
    return std::nullopt;
}

// The type of evidence decides which keys the payload holds, and the finding's kind supplies its
// text. The values go in as doubles, so a pressure level is stored as its raw number.
std::optional<EventPayload> InsightsController::historyPayload(const Finding& finding) {
    EventPayload::Values values;
    const FindingEvidence& evidence = finding.evidence;
    if (const auto* anomaly = evidence.as<FindingEvidence::Anomaly>()) {
        values = {{"value", anomaly->evidence.value},
                  {"baseline", anomaly->evidence.baseline},
                  {"score", anomaly->evidence.score}};
    } else if (const auto* leak = evidence.as<FindingEvidence::Leak>()) {
        values = {{"slope", leak->evidence.slope}, {"from", leak->evidence.from}, {"to", leak->evidence.to}};
    } else if (const auto* pressure = evidence.as<FindingEvidence::Pressure>()) {
        values = {{"level", static_cast<double>(rawValue(pressure->level))}};
    } else if (const auto* alert = evidence.as<FindingEvidence::Alert>()) {
        values = {{"threshold", alert->rule.threshold}, {"value", alert->value}};
    } else {
        return std::nullopt;  // throttling opens no event
    }
    return EventPayload::make(std::string(rawValue(finding.id.kind)), std::move(values));
}

void InsightsController::openHistoryEvent(const Finding& finding) {
    if (finding.id.kind == FindingKind::throttling || !environment_.recorder) {
        return;
    }
    const std::shared_ptr<HistoryRecorder> recorder = environment_.recorder();
    if (!recorder) {
        return;
    }
    auto pending = std::make_shared<PendingEventToken>();
    // Stored before the recorder is asked, so a close that comes ahead of the reply finds the
    // entry and can wait on it.
    eventTokens_[finding.id] = pending;
    // The reply captures the pending token rather than the controller, so it still resolves after
    // the map entry has been removed.
    recorder->openEvent(EventKind::anomaly, static_cast<std::int64_t>(finding.severity),
                        historySeries(finding.id.kind), historyPayload(finding),
                        historyTime(finding.start),
                        Reply<std::optional<EventToken>>(
                            environment_.main, [pending](std::optional<EventToken> token) {
                                pending->resolve(token);
                            }));
}

// Finds nothing for a finding whose event was not opened, such as throttling or one that began
// without a recorder, and then does nothing.
void InsightsController::closeHistoryEvent(const Finding& finding) {
    const auto found = eventTokens_.find(finding.id);
    if (found == eventTokens_.end()) {
        return;
    }
    // Copied out before the erase, which destroys the map's own pointer. The entry goes even if no
    // recorder is available now.
    const std::shared_ptr<PendingEventToken> pending = found->second;
    eventTokens_.erase(found);
    const std::shared_ptr<HistoryRecorder> recorder =
        environment_.recorder ? environment_.recorder() : nullptr;
    if (!recorder) {
        return;
    }
    std::optional<EventPayload> payload = historyPayload(finding);
    std::optional<double> end;
    if (finding.end) {
        end = historyTime(*finding.end);
    }
    // Closed only once opened: the recorder sees the open first.
    pending->whenResolved([recorder, payload = std::move(payload), end](std::optional<EventToken> token) {
        // No token means the event was not opened, so there is nothing to close.
        if (token) {
            recorder->closeEvent(*token, payload, end);
        }
    });
}

// --- Settings ---

void InsightsController::setNotificationsEnabled(bool on, std::function<void()> done) {
    // Stores what was allowed, not what was requested, so a refusal leaves the setting off.
    // `asked` only decides whether the refusal is logged.
    const auto finish = [this, done](bool allowed, bool asked) {
        settings_->setInsightNotifications(allowed);
        observers_.notify();
        if (asked && !allowed) {
            logger_.info("Notifications not allowed; leaving them off");
        }
        if (done) {
            done();
        }
    };
    // Switching off needs no permission, so `done` runs before this call returns.
    if (!on) {
        finish(false, false);
        return;
    }
    if (!notifier_) {
        finish(false, true);
        return;
    }
    notifier_->requestAuthorization([weak = weak_from_this(), finish](bool granted) {
        // `finish` uses `this` directly, so it runs only if the controller still exists; otherwise
        // `done` is not called either.
        if (weak.lock()) {
            finish(granted, true);
        }
    });
}

void InsightsController::updateRule(const AlertRule& rule) {
    std::vector<AlertRule> rules = settings_->alertRules();
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [&](const AlertRule& stored) { return stored.kind == rule.kind; });
    // Replaces a stored rule of the same kind but does not add a missing one; an identical rule
    // causes no write and no notice.
    if (found == rules.end() || *found == rule) {
        return;
    }
    *found = rule;
    settings_->setAlertRules(rules);
    // New rules can change findings at once, so the engine's answer goes through `apply` like that
    // of any other input.
    apply(engine_.updateRules(rules, engineNow()), false);
    observers_.notify();
}

std::optional<AlertRule> InsightsController::enabledRule(AlertRule::Kind kind) const {
    for (const AlertRule& rule : settings_->alertRules()) {
        if (rule.kind == kind && rule.isEnabled) {
            return rule;
        }
    }
    return std::nullopt;
}

// Returns one line for an enabled rule of the kind, or an empty list.
std::vector<InsightsController::Threshold> InsightsController::alertThresholds(AlertRule::Kind kind) const {
    const std::optional<AlertRule> rule = enabledRule(kind);
    if (!rule) {
        return {};
    }
    Threshold line;
    line.value = static_cast<float>(rule->threshold);
    switch (kind) {
        case AlertRule::Kind::cpuAbove:
            line.label = "Alert at " + ValueTexts::roundedPercent(rule->threshold);
            line.level = StatusLevel::high;
            break;
        case AlertRule::Kind::memoryPressure: {
            // A threshold of 2 gives "Alert at High" at the critical level; 1 gives "Alert at
            // Elevated" at the high level.
            const bool critical = rule->threshold >= 2;
            line.label = critical ? "Alert at High" : "Alert at Elevated";
            line.level = critical ? StatusLevel::critical : StatusLevel::high;
            break;
        }
        case AlertRule::Kind::batteryBelow:
            line.label = "Alert at " + ValueTexts::roundedPercent(rule->threshold);
            // The comparison is strict: a threshold of 0.2 is drawn as high, while exactly 0.05 is
            // already critical.
            line.level = rule->threshold > 0.05 ? StatusLevel::high : StatusLevel::critical;
            break;
    }
    return {line};
}

}  // namespace quillmere
