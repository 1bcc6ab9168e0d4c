/*
 * Turns recorded history values into the strings and the one chart size that the page displays.
 * The functions share no state: enum switches pick fixed words, and the longer captions are
 * assembled from the shorter ones, so a changed event title also changes the strip label and the
 * focus caption. Clock times go through the caller's formatter, while durations are worked out
 * here from seconds. The texts are UTF-8, with the middle dot and the dash written as byte
 * escapes.
 */
#include "App/Pages/HistoryPageTexts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Core/ByteScale.h"
#include "Core/DisplayValue.h"
#include "Core/ValueTexts.h"

namespace quillmere::HistoryPageTexts {

// A value that matches no case leaves the switch and gets the neutral "Event", so the result is
// never empty.
std::string_view eventTitle(EventKind kind) {
    switch (kind) {
        case EventKind::thermalThrottle:
            return "Throttling";
        case EventKind::sleep:
            return "Sleep";
        case EventKind::wake:
            return "Wake";
        case EventKind::chargerPlugged:
            return "Charger connected";
        case EventKind::chargerUnplugged:
            return "Charger disconnected";
        case EventKind::anomaly:
            return "Anomaly";
        case EventKind::recordingPaused:
            return "Recording turned off";
        case EventKind::recordingResumed:
            return "Recording turned on";
        case EventKind::lowPowerOn:
            return "Low Power Mode on";
        case EventKind::lowPowerOff:
            return "Low Power Mode off";
    }
    return "Event";
}

std::string_view eventSymbolName(EventKind kind) {
    switch (kind) {
        case EventKind::thermalThrottle:
            return "thermometer.high";
        case EventKind::sleep:
            return "moon.zzz";
        case EventKind::wake:
            return "sun.max";
        case EventKind::chargerPlugged:
            return "powerplug";
        case EventKind::chargerUnplugged:
            return "bolt.slash";
        case EventKind::anomaly:
            return "waveform.path.ecg";
        case EventKind::recordingPaused:
            return "pause.circle";
        case EventKind::recordingResumed:
            return "play.circle";
        case EventKind::lowPowerOn:
            return "tortoise";
        case EventKind::lowPowerOff:
            return "hare";
    }
    return "circle";
}

std::string stripLabel(const HistoryEvent& event, const TimeText& timeText) {
    std::string label = std::string(eventTitle(event.kind)) + " at " + timeText(event.start);
    // A length is added only when the event has ended and its kind is one that lasts; otherwise
    // the label stops after the start time.
    if (event.end && hasDuration(event.kind)) {
        // Times are in seconds, so 700 s gives 11.67 and reads "12 min", while anything under 30 s
        // reads "0 min".
        const double minutes = std::round((*event.end - event.start) / 60);
        label += " for " + std::to_string(static_cast<long long>(minutes)) + " min";
    }
    return label;
}

std::string subtitle(HistoryRange range, bool recording) {
    return std::string(title(range)) +
           (recording ? " \xC2\xB7 Recording" : " \xC2\xB7 Recording off");
}

std::optional<std::string_view> storeNotice(const HistoryState& state) {
    switch (state.kind()) {
        case HistoryState::Kind::readOnly:
            return "The history file was saved by a newer version of Quillmere. It is kept as it "
                   "is, and nothing new is saved.";
        case HistoryState::Kind::failed:
            return "History cannot be saved right now. Recent readings stay available until "
                   "Quillmere quits.";
        // Both of these kinds leave the switch and yield no notice, so a stopped store is as
        // silent as a recording one.
        case HistoryState::Kind::stopped:
        case HistoryState::Kind::recording:
            break;
    }
    return std::nullopt;
}

double chartHeight(double viewportHeight, double densityFactor, std::size_t chartCount,
                   bool showsTopProcesses) {
    // Counting at least one chart keeps the division below defined when there are no charts.
    const double n = static_cast<double>(std::max<std::size_t>(chartCount, 1));
    const double reserved = showsTopProcesses ? 348 : 200;
    // With an 800-point viewport, density 1, three charts and the process section, (800 - 348) / 3
    // - 40 is about 110.7 and is used as it is. Six charts would give about 35.3, so the lower
    // bound of 88 applies. The density factor scales only the two bounds, not the reserved space
    // or the 40 taken off per chart.
    return std::min(160 * densityFactor,
                    std::max(88 * densityFactor, (viewportHeight - reserved) / n - 40));
}

bool showsTopProcesses(bool recordsProcesses, bool recording, std::int64_t summaryMinutes) {
    return recordsProcesses || recording || summaryMinutes != 0;
}

bool offersProcessRecording(bool recordsProcesses, std::int64_t summaryMinutes) {
    // This needs both conditions: once any minutes are summarized there is something to list, even
    // with process recording off.
    return !recordsProcesses && summaryMinutes == 0;
}

std::string_view rankingTitle(ProcessRanking ranking) {
    switch (ranking) {
        case ProcessRanking::cpu:
            return "CPU";
        case ProcessRanking::energy:
            return "Energy";
        case ProcessRanking::memory:
            return "Memory";
    }
    return "CPU";
}

std::string windowText(const WallWindow& window, const TimeText& timeText) {
    return timeText(window.lower) + "\xE2\x80\x93" + timeText(window.upper);
}

std::string focusCaption(const ProcessFocus& focus, HistoryRange range, const WallWindow& window,
                         const TimeText& timeText) {
    // The whole range is handled first because its caption names the range and ignores the window.
    // An event adds its title before the window, and a selected moment falls through to the window
    // alone.
    if (focus.isWholeRange()) {
        return "Last " + std::string(title(range));
    }
    if (const auto* event = focus.focusedEvent()) {
        return std::string(hasDuration(event->kind) ? "During " : "Around ") +
               std::string(eventTitle(event->kind)) + " \xC2\xB7 " + windowText(window, timeText);
    }
    return windowText(window, timeText);
}

std::string emptyText(const ProcessWindowSummary& summary, ProcessRanking ranking) {
    // Zero minutes means nothing was recorded for the window at all; otherwise the text speaks
    // only of the chosen ranking.
    if (summary.minutes == 0) {
        return "No processes recorded here";
    }
    std::string name(rankingTitle(ranking));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "No " + name + " use recorded here";
}

std::string processValueText(const ProcessHistoryEntry& entry, ProcessRanking ranking) {
    switch (ranking) {
        case ProcessRanking::cpu:
            return ValueTexts::roundedPercent(entry.cpu);
        case ProcessRanking::energy:
            return DisplayValue::fromWatts(entry.watts).text();
        case ProcessRanking::memory:
            return DisplayValue::fromBytes(static_cast<double>(entry.footprint), ByteScale::binary)
                .text();
    }
    return {};
}

}  // namespace quillmere::HistoryPageTexts
