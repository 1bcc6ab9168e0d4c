#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryRange.h"
#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "Insights/EventExplainer.h"
#include "Insights/EventExplanation.h"
#include "Platform/MainExecutor.h"
#include "Store/HistoryEvent.h"
#include "Store/HistoryQueries.h"
#include "Store/ProcessWindowSummary.h"

namespace quillmere {

class HistoryController;

// What the Top Processes section of the History page summarises: the minute
// around a selected time, the minutes of one event, or the whole range.
struct ProcessFocus {
    struct WholeRange {
        friend bool operator==(const WholeRange&, const WholeRange&) = default;
    };
    struct Time {
        std::chrono::system_clock::time_point date;
        friend bool operator==(const Time&, const Time&) = default;
    };
    struct Event {
        HistoryEvent event;
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::variant<WholeRange, Time, Event> target;

    static ProcessFocus wholeRange() { return {WholeRange{}}; }
    static ProcessFocus time(std::chrono::system_clock::time_point date) { return {Time{date}}; }
    static ProcessFocus event(HistoryEvent event) { return {Event{std::move(event)}}; }

    bool isWholeRange() const { return std::holds_alternative<WholeRange>(target); }
    const HistoryEvent* focusedEvent() const {
        const auto* e = std::get_if<Event>(&target);
        return e ? &e->event : nullptr;
    }

    friend bool operator==(const ProcessFocus&, const ProcessFocus&) = default;
};

// A half-open window [lower, upper) of wall seconds.
struct WallWindow {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const WallWindow&, const WallWindow&) = default;
};

// The time axis of the History charts: window start ... now of the last load.
struct DateSpan {
    std::chrono::system_clock::time_point lower;
    std::chrono::system_clock::time_point upper;
    friend bool operator==(const DateSpan&, const DateSpan&) = default;
};

// The same event across reloads: kind, whole start second, series and payload
// tag agree; end, severity and row may have changed.
bool sameHistoryEvent(const HistoryEvent& a, const HistoryEvent& b);

// The thermal-throttle events clipped to `domain`, open ones reaching its end.
std::vector<DateSpan> throttleBands(const std::vector<HistoryEvent>& events, const DateSpan& domain);

// The wall window a focus covers in a range, given the chart domain (open
// events reach its end).
WallWindow processWindow(const ProcessFocus& focus, HistoryRange range, const DateSpan& domain);

double wallSeconds(std::chrono::system_clock::time_point date);
std::chrono::system_clock::time_point dateOfWallSeconds(double seconds);

// The History page's model: the range shown, its chart lines and events, the
// selected time and the Top Processes focus with its summary. Loads read the
// history store through the controller's reader and recorder; replies come
// back through the main executor, and a result whose range or window the user
// has left meanwhile is dropped. Every observed property tells its observers
// only on a real change, except `charts`, which tells on every load.
//
// Main thread only.
class HistoryPageModel : public std::enable_shared_from_this<HistoryPageModel> {
public:
    using Date = std::chrono::system_clock::time_point;

    struct Environment {
        // Wall seconds since 1970; the system clock when empty.
        std::function<double()> now;
    };
    // Time of day of wall seconds in the user's locale. The model makes no
    // time texts of its own: the view that shows them passes the app's one
    // formatter, which needs the toolkit's locale.
    using TimeText = std::function<std::string(double)>;

    // A running load; cancelling stops it from going on (a read already
    // under way still installs its result when it belongs to the range).
    class Task {
    public:
        virtual ~Task() = default;
        virtual void cancel() = 0;
        virtual bool isFinished() const = 0;
    };

    // One hour ending now, no selection, the whole range in focus.
    HistoryPageModel(std::shared_ptr<HistoryController> controller, bool hasBattery,
                     Environment environment = {});
    HistoryPageModel(const HistoryPageModel&) = delete;
    HistoryPageModel& operator=(const HistoryPageModel&) = delete;

    // --- Observed. ---
    HistoryRange range() const { return range_.get(); }
    void setRange(HistoryRange range) { range_.set(range); }
    ObservableValue<HistoryRange>& rangeValue() { return range_; }

    const std::optional<Date>& selection() const { return selection_.get(); }
    void setSelection(std::optional<Date> date) { selection_.set(date); }
    ObservableValue<std::optional<Date>>& selectionValue() { return selection_; }

    const std::vector<HistoryChartData>& charts() const { return charts_; }
    Observers& chartsObservers() { return chartsObservers_; }

    const std::vector<HistoryEvent>& events() const { return events_.get(); }
    ObservableValue<std::vector<HistoryEvent>>& eventsValue() { return events_; }
    const DateSpan& domain() const { return domain_.get(); }
    ObservableValue<DateSpan>& domainValue() { return domain_; }
    bool hasData() const { return hasData_.get(); }
    ObservableValue<bool>& hasDataValue() { return hasData_; }
    bool isLoaded() const { return isLoaded_.get(); }
    ObservableValue<bool>& isLoadedValue() { return isLoaded_; }

    const ProcessFocus& processFocus() const { return processFocus_.get(); }
    void setProcessFocus(ProcessFocus focus) { processFocus_.set(std::move(focus)); }
    ObservableValue<ProcessFocus>& processFocusValue() { return processFocus_; }

    ProcessRanking processRanking() const { return processRanking_.get(); }
    void setProcessRanking(ProcessRanking ranking) { processRanking_.set(ranking); }
    ObservableValue<ProcessRanking>& processRankingValue() { return processRanking_; }

    const ProcessWindowSummary& processSummary() const { return processSummary_.get(); }
    ObservableValue<ProcessWindowSummary>& processSummaryValue() { return processSummary_; }
    bool processesLoaded() const { return processesLoaded_.get(); }
    ObservableValue<bool>& processesLoadedValue() { return processesLoaded_; }
    const std::optional<WallWindow>& processSummaryWindow() const {
        return processSummaryWindow_.get();
    }
    ObservableValue<std::optional<WallWindow>>& processSummaryWindowValue() {
        return processSummaryWindow_;
    }

    // --- Not observed. ---
    const std::shared_ptr<HistoryController>& controller() const { return controller_; }
    const std::shared_ptr<HistoryController>& history() const { return controller_; }
    const std::vector<HistoryChartGroup>& groups() const { return groups_; }
    bool hasBattery() const { return hasBattery_; }
    double now() const;

    // The selected time when there is one, else the whole range.
    void resetProcessFocus();

    // The window the focus covers now.
    WallWindow processWindow() const;

    // The explanation of the focused event, once the summary of its window is
    // in; none otherwise. Its times read through `timeText`.
    std::optional<EventExplanation> explanation(const TimeText& timeText) const;
    EventExplainer::Readings readings(WallWindow window) const;

    // The chart load: one reload, then (while a recorder runs) one more after
    // each of its change signals, delayed by the range's delay and coalesced.
    std::shared_ptr<Task> load(std::shared_ptr<MainExecutor> main);
    // One process-summary load of the current window.
    void loadProcesses(std::shared_ptr<MainExecutor> main);

    // One reload; `done` runs on main once it was installed or dropped.
    void refresh(std::shared_ptr<MainExecutor> main, std::function<void()> done = {});

    // Installs one reload (public for benchmarks and tests of the merge).
    void apply(const PointsBySeries& points, std::vector<HistoryEvent> events, HistoryRange range,
               double from, double to);

private:
    class LoadTask;

    std::shared_ptr<HistoryController> controller_;
    bool hasBattery_;
    std::vector<HistoryChartGroup> groups_;
    Environment environment_;

    ObservableValue<HistoryRange> range_{HistoryRange::hour};
    ObservableValue<std::optional<Date>> selection_{std::nullopt};
    std::vector<HistoryChartData> charts_;
    Observers chartsObservers_;
    ObservableValue<std::vector<HistoryEvent>> events_{{}};
    ObservableValue<DateSpan> domain_{DateSpan{}};
    ObservableValue<bool> hasData_{false};
    ObservableValue<bool> isLoaded_{false};
    ObservableValue<ProcessFocus> processFocus_{ProcessFocus::wholeRange()};
    ObservableValue<ProcessRanking> processRanking_{ProcessRanking::cpu};
    ObservableValue<ProcessWindowSummary> processSummary_{ProcessWindowSummary::empty()};
    ObservableValue<bool> processesLoaded_{false};
    ObservableValue<std::optional<WallWindow>> processSummaryWindow_{std::nullopt};
};

}  // namespace quillmere
