#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "App/MenuBar/ObservableValue.h"
#include "App/Pages/HistoryRange.h"

namespace quillmere {

class HistoryController;

// Which processes the History page lists: those of the whole range, of one
// moment, or of one recorded event (by its row).
struct ProcessFocus {
    struct WholeRange {
        friend bool operator==(const WholeRange&, const WholeRange&) = default;
    };
    struct Time {
        std::chrono::system_clock::time_point date;
        friend bool operator==(const Time&, const Time&) = default;
    };
    struct Event {
        std::int64_t row = 0;
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::variant<WholeRange, Time, Event> target;

    static ProcessFocus wholeRange() { return {WholeRange{}}; }
    static ProcessFocus time(std::chrono::system_clock::time_point date) { return {Time{date}}; }

    friend bool operator==(const ProcessFocus&, const ProcessFocus&) = default;
};

// The History page's own state: the range shown, the selected moment and the
// process focus. Each property tells its observers only when it changes.
//
// Main thread only.
class HistoryPageModel {
public:
    using Date = std::chrono::system_clock::time_point;

    // One hour, no moment selected, the whole range in focus.
    HistoryPageModel(std::shared_ptr<HistoryController> history, bool hasBattery)
        : history_(std::move(history)), hasBattery_(hasBattery) {}
    HistoryPageModel(const HistoryPageModel&) = delete;
    HistoryPageModel& operator=(const HistoryPageModel&) = delete;

    HistoryRange range() const { return range_.get(); }
    void setRange(HistoryRange range) { range_.set(range); }
    ObservableValue<HistoryRange>& rangeValue() { return range_; }

    const std::optional<Date>& selection() const { return selection_.get(); }
    void setSelection(std::optional<Date> date) { selection_.set(date); }
    ObservableValue<std::optional<Date>>& selectionValue() { return selection_; }

    const ProcessFocus& processFocus() const { return processFocus_.get(); }
    void setProcessFocus(ProcessFocus focus) { processFocus_.set(std::move(focus)); }
    ObservableValue<ProcessFocus>& processFocusValue() { return processFocus_; }

    // The selected moment when there is one, else the whole range.
    void resetProcessFocus() {
        setProcessFocus(selection() ? ProcessFocus::time(*selection()) : ProcessFocus::wholeRange());
    }

    const std::shared_ptr<HistoryController>& history() const { return history_; }
    bool hasBattery() const { return hasBattery_; }

private:
    std::shared_ptr<HistoryController> history_;
    bool hasBattery_;
    ObservableValue<HistoryRange> range_{HistoryRange::hour};
    ObservableValue<std::optional<Date>> selection_{std::nullopt};
    ObservableValue<ProcessFocus> processFocus_{ProcessFocus::wholeRange()};
};

}  // namespace quillmere
