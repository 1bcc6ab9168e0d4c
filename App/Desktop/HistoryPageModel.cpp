/*
 * Loads the history page from the recorder's memory and the stored file, and keeps it current
 * while recording goes on. load starts a LoadTask, which refreshes once and then again, after a
 * delay, when the recorder signals a change. refresh gathers points and then events through a
 * chain of replies and hands both to apply, which rebuilds the charts and renews the focus.
 * loadProcesses separately fetches the process summary for the focused window, and explanation
 * needs that summary before it gives a result. Replies for a range or window that is no longer
 * current are dropped.
 */
#include "App/Desktop/HistoryPageModel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "App/Recording/HistoryController.h"
#include "Store/BucketAccumulator.h"
#include "Store/HistoryReader.h"
#include "Store/HistoryRecorder.h"
#include "Store/WallClock.h"

namespace quillmere {

namespace {

using Date = std::chrono::system_clock::time_point;

// The store's finest buckets, read where the recorder's rings hold nothing.
constexpr std::int64_t storeBucketWidth = BucketAccumulator::width;

// Two absent series count as the same; one absent and one present do not. Unit and scale take
// part, so a series recorded at another scale is a different one.
bool sameSeries(const std::optional<SeriesKey>& a, const std::optional<SeriesKey>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->metric == b->metric && a->field == b->field && a->label == b->label &&
                  a->unit == b->unit && a->scale == b->scale);
}

// Only the tags are compared, so an event whose payload contents changed between two loads is
// still recognised.
bool samePayloadTag(const std::optional<EventPayload>& a, const std::optional<EventPayload>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || a->tag() == b->tag();
}

}  // namespace

double wallSeconds(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

// The cast cuts off what is finer than a clock tick, so a trip through wallSeconds and back need
// not give the identical value.
Date dateOfWallSeconds(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

// Starts match within the same whole second: 100.2 and 100.9 do, 100.9 and 101.0 do not. The end
// is left out on purpose of matching, so an event that was open at the last load is found again
// once it has ended.
bool sameHistoryEvent(const HistoryEvent& a, const HistoryEvent& b) {
    return a.kind == b.kind && std::floor(a.start) == std::floor(b.start) &&
           sameSeries(a.series, b.series) && samePayloadTag(a.payload, b.payload);
}

std::vector<DateSpan> throttleBands(const std::vector<HistoryEvent>& events, const DateSpan& domain) {
    std::vector<DateSpan> bands;
    const double lower = wallSeconds(domain.lower);
    const double upper = wallSeconds(domain.upper);
    for (const auto& event : events) {
        if (event.kind != EventKind::thermalThrottle) {
            continue;
        }
        // Clips the event to the domain; an open one runs to the right edge. In a domain of 100 to
        // 200, an event from 80 to 120 gives 100 to 120, and one from 20 to 50 gives start 100
        // after end 50 and is dropped.
        const double start = std::max(event.start, lower);
        const double end = std::min(event.end.value_or(upper), upper);
        if (start <= end) {
            bands.push_back({dateOfWallSeconds(start), dateOfWallSeconds(end)});
        }
    }
    return bands;
}

WallWindow processWindow(const ProcessFocus& focus, HistoryRange range, const DateSpan& domain) {
    if (const auto* time = std::get_if<ProcessFocus::Time>(&focus.target)) {
        const double width = traits(range).timeFocusWindow;
        // Snaps to a multiple of the width, so nearby selections share one window: with a width of
        // 60, both 125 and 170 give 120 to 180.
        const double lower = width * std::floor(wallSeconds(time->date) / width);
        return {lower, lower + width};
    }
    if (const auto* e = focus.focusedEvent()) {
        const double minute = 60 * std::floor(e->start / 60);
        if (hasDuration(e->kind)) {
            // An open event reaches to the end of the domain, so its window can grow with each
            // refresh while its lower edge stays. explanation relies on that.
            const double end = e->end.value_or(wallSeconds(domain.upper));
            // An event from 125 to 250 gives 120 to 300. The maximum keeps at least one minute
            // when start and end both fall on 120.
            return {minute, std::max(minute + 60, 60 * std::ceil(end / 60))};
        }
        // An event without duration takes the minute before it as well: one at 125 gives 60 to
        // 180.
        return {minute - 60, minute + 60};
    }
    const double lower = wallSeconds(domain.lower);
    return {lower, std::max(lower, wallSeconds(domain.upper))};
}

// --- The chart load. ---

class HistoryPageModel::LoadTask final : public HistoryPageModel::Task,
                                         public std::enable_shared_from_this<LoadTask> {
public:
    // The model is held weakly, so a running task does not keep the page's model alive.
    LoadTask(std::weak_ptr<HistoryPageModel> model, std::shared_ptr<MainExecutor> main)
        : model_(std::move(model)), main_(std::move(main)) {}

    // Separate from the constructor because weak_from_this works only once a shared_ptr owns the
    // task.
    void start() {
        auto model = model_.lock();
        if (!model) {
            finished_ = true;
            return;
        }
        // Set before the call, since firstRefreshDone clears it and a later assignment could undo
        // that.
        busy_ = true;
        model->refresh(main_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->firstRefreshDone();
            }
        });
    }

    // A refresh already under way is not stopped and may still update the model; its completion
    // sees cancelled_ and starts nothing further.
    void cancel() override {
        cancelled_ = true;
        finished_ = true;
        delay_.cancel();
        changes_.cancel();
    }

    bool isFinished() const override { return finished_; }

private:
    void firstRefreshDone() {
        busy_ = false;
        auto model = model_.lock();
        if (cancelled_ || !model) {
            finished_ = true;
            return;
        }
        auto recorder = model->controller()->recorder();
        // Without a recorder no change can be signalled, so the first refresh is all there is to
        // do.
        if (!recorder) {
            finished_ = true;
            return;
        }
        changes_ = recorder->changes();
        std::weak_ptr<LoadTask> weak = weak_from_this();
        changes_.consume(
            main_,
            [weak](HistoryRecorder::Change) {
                if (auto self = weak.lock()) {
                    self->signalled();
                }
            },
            [weak] {
                // While a cycle is running, finishing is left to the end of its refresh, so
                // isFinished does not turn true too early.
                if (auto self = weak.lock()) {
                    self->streamEnded_ = true;
                    if (!self->busy_) {
                        self->finished_ = true;
                    }
                }
            });
    }

    void signalled() {
        if (cancelled_) {
            return;
        }
        // One flag stands for however many signals arrive while a cycle runs, so a burst leads to
        // a single further cycle.
        if (busy_) {
            pending_ = true;
            return;
        }
        cycle();
    }

    // busy_ stays set from here through the delay and the refresh after it, so no two cycles
    // overlap. The delay is looked up in each cycle, so a newly chosen range takes effect with the
    // next one.
    void cycle() {
        auto model = model_.lock();
        if (!model) {
            finished_ = true;
            return;
        }
        busy_ = true;
        const double delay = traits(model->range()).reloadDelay;
        std::weak_ptr<LoadTask> weak = weak_from_this();
        delay_ = main_->postAfter(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay)),
            [weak] {
                if (auto self = weak.lock()) {
                    self->delayElapsed();
                }
            });
    }

    void delayElapsed() {
        auto model = model_.lock();
        if (cancelled_ || !model) {
            busy_ = false;
            finished_ = true;
            return;
        }
        model->refresh(main_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->busy_ = false;
                if (self->cancelled_) {
                    return;
                }
                // Checked before streamEnded_, so a change signalled just before the stream closed
                // still gets its refresh. The cycle that follows then finds nothing pending and
                // finishes the task.
                if (self->pending_) {
                    self->pending_ = false;
                    self->cycle();
                } else if (self->streamEnded_) {
                    self->finished_ = true;
                }
            }
        });
    }

    std::weak_ptr<HistoryPageModel> model_;
    std::shared_ptr<MainExecutor> main_;
    LatestReceiver<HistoryRecorder::Change> changes_;
    DelayedTaskHandle delay_;
    bool busy_ = false;
    bool pending_ = false;
    bool cancelled_ = false;
    bool streamEnded_ = false;
    bool finished_ = false;
};

// --- The model. ---

HistoryPageModel::HistoryPageModel(std::shared_ptr<HistoryController> controller, bool hasBattery,
                                   Environment environment)
    : controller_(std::move(controller)),
      hasBattery_(hasBattery),
      groups_(HistoryChartGroup::groups(hasBattery)),
      environment_(std::move(environment)) {
    // The last hour stands in as the domain until the first apply sets the loaded one, so windows
    // derived from it have proper bounds from the start.
    const double t = now();
    domain_.set({dateOfWallSeconds(t - 3600), dateOfWallSeconds(t)});
}

// A clock given in the environment takes precedence over the system clock, for the first domain as
// well as for each refresh.
double HistoryPageModel::now() const {
    if (environment_.now) {
        return environment_.now();
    }
    return wallSeconds(std::chrono::system_clock::now());
}

void HistoryPageModel::resetProcessFocus() {
    setProcessFocus(selection() ? ProcessFocus::time(*selection()) : ProcessFocus::wholeRange());
}

WallWindow HistoryPageModel::processWindow() const {
    // Qualified because the member of the same name hides the free function. The window is worked
    // out anew on each call, which lets loadProcesses and explanation notice that it moved.
    return quillmere::processWindow(processFocus(), range(), domain());
}

// The caller has to keep the returned task: its callbacks hold it weakly, so letting go of it ends
// the reloading. The model itself must be owned by a shared_ptr for weak_from_this to find it.
std::shared_ptr<HistoryPageModel::Task> HistoryPageModel::load(std::shared_ptr<MainExecutor> main) {
    auto task = std::make_shared<LoadTask>(weak_from_this(), std::move(main));
    task->start();
    return task;
}

// Each step below starts the next from its reply, and the shared Reload carries inputs and results
// along. A failed or absent source counts as empty, so the chain still ends in finish and calls
// done.
void HistoryPageModel::refresh(std::shared_ptr<MainExecutor> main, std::function<void()> done) {
    struct Reload {
        HistoryRange range;
        double from;
        double to;
        std::vector<SeriesKey> keys;
        std::shared_ptr<HistoryRecorder> recorder;
        std::shared_ptr<HistoryReader> reader;
        std::shared_ptr<MainExecutor> main;
        PointsBySeries points;
        std::vector<HistoryEvent> events;
        std::function<void()> done;
    };
    auto reload = std::make_shared<Reload>();
    // Range and time are read once, so points and events cover the same window however long the
    // replies take.
    reload->range = range();
    reload->to = now();
    reload->from = reload->to - traits(reload->range).span;
    for (const auto& group : groups_) {
        for (const auto& line : group.lines) {
            reload->keys.push_back(line.key);
        }
    }
    reload->recorder = controller_->recorder();
    reload->reader = controller_->reader();
    reload->main = main;
    reload->done = std::move(done);

    std::weak_ptr<HistoryPageModel> weak = weak_from_this();
    const auto finish = [weak, reload] {
        auto self = weak.lock();
        // A range switched in the meantime makes the result stale, so it is not applied. done is
        // called regardless, because LoadTask stays busy until it comes.
        if (self && self->range() == reload->range) {
            std::stable_sort(reload->events.begin(), reload->events.end(),
                             [](const HistoryEvent& a, const HistoryEvent& b) {
                                 return a.start < b.start;
                             });
            self->apply(reload->points, std::move(reload->events), reload->range, reload->from,
                        reload->to);
        }
        if (reload->done) {
            reload->done();
        }
    };

    // Events: stored, then the recorder's unwritten ones merged in.
    const auto readEvents = [reload, finish] {
        // Also runs with an empty list when there is no reader or its read failed, so events not
        // yet written still show.
        const auto withPending = [reload, finish](std::vector<HistoryEvent> stored) {
            if (!reload->recorder) {
                reload->events = std::move(stored);
                finish();
                return;
            }
            reload->recorder->pendingEvents(
                Reply<std::vector<HistoryEvent>>(
                    reload->main,
                    [reload, finish, stored = std::move(stored)](std::vector<HistoryEvent> pending) {
                        reload->events = HistoryEvent::merge(stored, pending, reload->from);
                        finish();
                    }));
        };
        if (!reload->reader) {
            withPending({});
            return;
        }
        reload->reader->events(
            reload->from, reload->to,
            Reply<StoreResult<std::vector<HistoryEvent>>>(
                reload->main, [withPending](StoreResult<std::vector<HistoryEvent>> result) {
                    withPending(result.ok() ? result.value() : std::vector<HistoryEvent>{});
                }));
    };

    // Points from the recorder: every key's handle is asked at once. Each
    // reply adds to its own key's points, after what the store gave, so the
    // order the replies come in does not matter; the next step runs once
    // the last has come.
    using Fetch = void (HistoryRecorder::*)(SeriesHandle, double, Reply<std::vector<HistoryPoint>>);
    // The member pointer lets the same loop serve recentPoints and pendingPoints. Keys for which
    // the recorder has no handle are skipped.
    auto fromRecorder = [reload](Fetch fetch, std::function<void()> next) {
        auto handles = std::make_shared<std::vector<std::pair<SeriesKey, SeriesHandle>>>();
        for (const auto& key : reload->keys) {
            if (auto handle = reload->recorder->handle(key)) {
                handles->emplace_back(key, *handle);
            }
        }
        // With nothing asked no reply would come to count down, so the next step has to be started
        // here.
        if (handles->empty()) {
            next();
            return;
        }
        // Set to the full count before the first request goes out, so an early reply cannot bring
        // it to zero while others are still to be asked.
        auto remaining = std::make_shared<std::size_t>(handles->size());
        for (const auto& entry : *handles) {
            const auto& key = entry.first;
            ((*reload->recorder).*fetch)(
                entry.second, reload->from,
                Reply<std::vector<HistoryPoint>>(
                    reload->main, [reload, key, remaining, next](std::vector<HistoryPoint> points) {
                        auto& list = reload->points[key];
                        list.insert(list.end(), points.begin(), points.end());
                        if (--*remaining == 0) {
                            next();
                        }
                    }));
        }
    };

    // The rings hold only what this run recorded. After a restart the part
    // of the window before them comes from the file, in its 10 s buckets,
    // each only where it ends before its series' ring begins, so nothing is
    // shown twice. Once the rings reach back over the window the file is no
    // longer read.
    const auto earlierFromStore = [reload, readEvents] {
        // Looks for the smallest time instead of taking the first point, so it does not rely on
        // order. The list must not be empty, as the result of the search is dereferenced; both
        // uses test for that.
        const auto ringStart = [](const std::vector<HistoryPoint>& points) {
            return std::min_element(
                       points.begin(), points.end(),
                       [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; })
                ->time;
        };
        std::optional<double> ringsBegin;
        for (const auto& entry : reload->points) {
            if (!entry.second.empty()) {
                const double start = ringStart(entry.second);
                ringsBegin = ringsBegin ? std::min(*ringsBegin, start) : start;
            }
        }
        // Without any ring points the whole window is read from the file. If less than one stored
        // bucket lies before the earliest ring, the file is skipped.
        const double until = ringsBegin.value_or(reload->to);
        if (!reload->reader || until - reload->from < storeBucketWidth) {
            readEvents();
            return;
        }
        reload->reader->points(
            reload->keys, storeBucketWidth, reload->from, until,
            Reply<StoreResult<PointsBySeries>>(
                reload->main,
                [reload, readEvents, ringsBegin, ringStart](StoreResult<PointsBySeries> result) {
                    // A failed read leaves the ring points as they are, and the load goes on with
                    // them.
                    if (!result.ok()) {
                        readEvents();
                        return;
                    }
                    for (const auto& [key, stored] : result.value()) {
                        auto& points = reload->points[key];
                        // A series this run has not recorded yet stops where
                        // the others begin; with no ring begun, nothing stops.
                        const std::optional<double> stop =
                            points.empty() ? ringsBegin : std::optional(ringStart(points));
                        std::vector<HistoryPoint> earlier;
                        for (const auto& point : stored) {
                            // A stored point's time is taken as its bucket's start. With 10 s
                            // buckets and a ring beginning at 110, the bucket at 100 is kept and
                            // one at 101 is dropped, since it would end at 111.
                            if (!stop || point.time + storeBucketWidth <= *stop) {
                                earlier.push_back(point);
                            }
                        }
                        // Put in front, so the older stored points precede those of the ring.
                        points.insert(points.begin(), earlier.begin(), earlier.end());
                    }
                    readEvents();
                }));
    };

    const auto& rangeTraits = traits(reload->range);
    // Ranges that do not read stored buckets start from the rings and fill in from the file. The
    // others, and these too when there is no recorder, start from the file, and the recorder's
    // pending points are added after it.
    if (!rangeTraits.readsStoredBuckets && reload->recorder) {
        fromRecorder(&HistoryRecorder::recentPoints, earlierFromStore);
        return;
    }
    // The fallback without a recorder reads the finest buckets, as such a range is not meant to
    // use its own width on the file.
    const std::int64_t width = rangeTraits.readsStoredBuckets
                                   ? static_cast<std::int64_t>(rangeTraits.bucketWidth)
                                   : storeBucketWidth;
    const auto afterStored = [reload, fromRecorder, readEvents] {
        if (reload->recorder) {
            fromRecorder(&HistoryRecorder::pendingPoints, readEvents);
        } else {
            readEvents();
        }
    };
    if (!reload->reader) {
        afterStored();
        return;
    }
    reload->reader->points(reload->keys, width, reload->from, reload->to,
                           Reply<StoreResult<PointsBySeries>>(
                               reload->main, [reload, afterStored](StoreResult<PointsBySeries> result) {
                                   if (result.ok()) {
                                       reload->points = result.value();
                                   }
                                   afterStored();
                               }));
}

void HistoryPageModel::apply(const PointsBySeries& points, std::vector<HistoryEvent> events,
                             HistoryRange range, double from, double to) {
    // The order matters to readers of the model: domain, charts and events are replaced first, the
    // focus is matched against the new events, and isLoaded_ is set last, when the rest is in
    // place.
    domain_.set({dateOfWallSeconds(from), dateOfWallSeconds(to)});
    const auto& rangeTraits = traits(range);
    std::vector<HistoryChartData> charts;
    charts.reserve(groups_.size());
    bool anyPoint = false;
    for (const auto& group : groups_) {
        HistoryChartData chart{group, {}};
        chart.lines.reserve(group.lines.size());
        for (const auto& spec : group.lines) {
            // A series without points still gets its line, so a chart keeps one line per line of
            // its group.
            const auto found = points.find(spec.key);
            HistoryLineData line{spec, {}};
            if (found != points.end()) {
                line.points = historyPlotPoints(found->second, rangeTraits.plotMergeWidth,
                                                rangeTraits.gapLimit);
            }
            anyPoint = anyPoint || !line.points.empty();
            chart.lines.push_back(std::move(line));
        }
        charts.push_back(std::move(chart));
    }
    charts_ = std::move(charts);
    // charts_ is a plain vector with its own observer list, so the observers are told by hand once
    // the new charts are in.
    chartsObservers_.notify();
    events_.set(std::move(events));

    // Moves the focus to the freshly loaded copy of the event, so an end recorded since then
    // changes the window. If the event is no longer in the list, the focus goes back to the whole
    // range.
    if (const auto* focused = processFocus().focusedEvent()) {
        const auto& list = events_.get();
        const auto match = std::find_if(list.begin(), list.end(), [focused](const HistoryEvent& e) {
            return sameHistoryEvent(e, *focused);
        });
        setProcessFocus(match != list.end() ? ProcessFocus::event(*match)
                                            : ProcessFocus::wholeRange());
    }
    hasData_.set(anyPoint);
    isLoaded_.set(true);
}

void HistoryPageModel::loadProcesses(std::shared_ptr<MainExecutor> main) {
    const WallWindow window = processWindow();
    auto recorder = controller_->recorder();
    auto reader = controller_->reader();
    std::weak_ptr<HistoryPageModel> weak = weak_from_this();
    const auto install = [weak, window](ProcessWindowSummary summary) {
        auto self = weak.lock();
        // The window is fixed when the request starts and compared again here, so a reply that
        // arrives after focus, range or domain moved it does not replace newer data.
        if (!self || !(self->processWindow() == window)) {
            return;
        }
        // The summary goes in before its window, because explanation takes a matching window as
        // proof that the summary belongs to it.
        self->processSummary_.set(std::move(summary));
        self->processSummaryWindow_.set(window);
        self->processesLoaded_.set(true);
    };
    const auto withPending = [recorder, main, window, install](ProcessWindowSummary stored) {
        if (!recorder) {
            install(std::move(stored));
            return;
        }
        recorder->pendingProcessSummary(
            window.lower, window.upper,
            Reply<ProcessWindowSummary>(main, [install, stored = std::move(stored)](
                                                  ProcessWindowSummary pending) mutable {
                // The stored part is merged with the minutes still waiting in the recorder; the
                // lambda is mutable so that it can change its captured copy.
                stored.merge(pending);
                install(std::move(stored));
            }));
    };
    if (!reader) {
        withPending(ProcessWindowSummary::empty());
        return;
    }
    reader->processSummary(window.lower, window.upper,
                           Reply<StoreResult<ProcessWindowSummary>>(
                               main, [withPending](StoreResult<ProcessWindowSummary> result) {
                                   withPending(result.ok() ? result.value()
                                                           : ProcessWindowSummary::empty());
                               }));
}

EventExplainer::Readings HistoryPageModel::readings(WallWindow window) const {
    // Plot points may sit at the middle of their buckets, so the window is widened by half a
    // bucket to take in those that overlap its edges. With a half bucket of 5 s, 120 to 180 takes
    // points from 115 up to, but not including, 185.
    const double half = traits(range()).halfBucket();
    const double from = window.lower - half;
    const double to = window.upper + half;
    const auto summary = [&](const SeriesKey& key) -> std::optional<EventExplainer::SeriesSummary> {
        for (const auto& chart : charts_) {
            for (const auto& line : chart.lines) {
                if (!(line.spec.key == key)) {
                    continue;
                }
                double sum = 0;
                double peak = 0;
                std::size_t count = 0;
                for (const auto& p : line.points) {
                    const double t = wallSeconds(p.date);
                    if (t >= from && t < to) {
                        sum += p.value;
                        // The first high is taken as it is, so a peak below zero is not hidden by
                        // the starting 0. The mean is a plain one over the points, since plot
                        // points carry no sample count.
                        peak = count == 0 ? p.high : std::max(peak, p.high);
                        ++count;
                    }
                }
                if (count == 0) {
                    return std::nullopt;
                }
                return EventExplainer::SeriesSummary{sum / static_cast<double>(count), peak};
            }
        }
        return std::nullopt;
    };
    EventExplainer::Readings readings;
    // These keys must equal those in HistoryChartGroup::groups, as only charted lines are
    // searched. Without a battery chart the battery reading stays absent.
    readings.cpu = summary({"cpu", "total", "", "fraction", 0.0001});
    readings.power = summary({"power", "system", "", "watts", 0.001});
    readings.battery = summary({"battery", "charge", "", "fraction", 0.0001});
    if (const auto thermal = summary({"thermal", "pressure", "", "level", 1.0})) {
        const double level = std::round(thermal->peak);
        if (level > 0) {
            // The list starts at level 1 because level 0 leaves the reading absent, hence the
            // index of level minus one: 1 gives "Moderate" and 4 "Sleeping". A higher level reads
            // as a dash.
            static constexpr const char* names[] = {"Moderate", "Heavy", "Trapping", "Sleeping"};
            readings.thermalPressure =
                level <= 4 ? std::string(names[static_cast<int>(level) - 1]) : "\xE2\x80\x94";
        }
    }
    return readings;
}

std::optional<EventExplanation> HistoryPageModel::explanation(const TimeText& timeText) const {
    const auto* event = processFocus().focusedEvent();
    const auto& loaded = processSummaryWindow();
    if (!event || !loaded) {
        return std::nullopt;
    }
    const WallWindow window = processWindow();
    // For an event still going on, each refresh moves the window's upper edge. A summary loaded
    // for 120 to 300 is then still accepted at 120 to 360, so the explanation does not vanish
    // until the next one arrives.
    const bool growing = hasDuration(event->kind) && !event->end;
    if (!(*loaded == window) && !(growing && loaded->lower == window.lower)) {
        return std::nullopt;
    }
    EventExplainer::Context context;
    context.events = events();
    context.readings = readings(window);
    const auto& summary = processSummary();
    // With no minutes in the summary the processes stay absent, which differs from present but
    // empty lists.
    if (summary.minutes != 0) {
        EventExplainer::Processes processes;
        processes.byCPU = summary.top(ProcessRanking::cpu, 2);
        processes.byEnergy = summary.top(ProcessRanking::energy, 1);
        processes.byMemory = summary.top(ProcessRanking::memory, 1);
        context.processes = std::move(processes);
    }
    context.isRecording = controller_ && controller_->state().isRecording();
    return EventExplainer::explain(*event, context, timeText);
}

}  // namespace quillmere
