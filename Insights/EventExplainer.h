#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Insights/EventExplanation.h"
#include "Store/HistoryEvent.h"
#include "Store/ProcessWindowSummary.h"

namespace quillmere {

// Explains one recorded history event for the History page. Pure: the caller
// gathers what the text may use (the other events on screen, summaries of the
// readings around the event, the top processes of that window, whether
// recording is on) and says how a wall-clock time reads. Process names are
// carried as plain text.
struct EventExplainer {
    // Mean and peak of one recorded series over the event's window.
    struct SeriesSummary {
        double mean = 0;
        double peak = 0;
        friend bool operator==(const SeriesSummary&, const SeriesSummary&) = default;
    };

    struct Readings {
        std::optional<SeriesSummary> cpu;      // machine CPU load, 0 to 1
        std::optional<SeriesSummary> power;    // system power in watts
        std::optional<SeriesSummary> battery;  // charge, 0 to 1
        std::optional<std::string> thermalPressure;  // the highest, as display text
        friend bool operator==(const Readings&, const Readings&) = default;
    };

    // The window's top processes, each list best first.
    struct Processes {
        std::vector<ProcessHistoryEntry> byCPU;     // up to two
        std::vector<ProcessHistoryEntry> byEnergy;  // up to one
        std::vector<ProcessHistoryEntry> byMemory;  // up to one

        Processes() = default;
        explicit Processes(const ProcessWindowSummary& summary);
        friend bool operator==(const Processes&, const Processes&) = default;
    };

    struct Context {
        std::vector<HistoryEvent> events;  // the events of the range on screen
        Readings readings;
        std::optional<Processes> processes;  // absent without process history
        bool isRecording = false;
        friend bool operator==(const Context&, const Context&) = default;
    };

    // Renders a wall-clock time (seconds since 1970). Called only for the
    // event's start and end and for the start of a paired event.
    using TimeText = std::function<std::string(double)>;

    static EventExplanation explain(const HistoryEvent& event, const Context& context,
                                    const TimeText& timeText);
};

}  // namespace quillmere
