#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Desktop/HistoryPageModel.h"
#include "Store/EventKind.h"
#include "Store/HistoryEvent.h"
#include "Store/HistoryState.h"
#include "Store/ProcessWindowSummary.h"

namespace quillmere {

// The words and sizes of the History page, apart from any toolkit. Times of
// day come from the caller's formatter (the view's DateTimeText).
namespace HistoryPageTexts {

using TimeText = std::function<std::string(double)>;

// "Throttling", "Sleep", ... and their symbol names.
std::string_view eventTitle(EventKind kind);
std::string_view eventSymbolName(EventKind kind);

// "Throttling at 3:05 PM for 12 min", "Wake at 7:41 AM".
std::string stripLabel(const HistoryEvent& event, const TimeText& timeText);

// "1 Hour · Recording" / "24 Hours · Recording off"; a selected time instead
// when there is one (formatted by the caller).
std::string subtitle(HistoryRange range, bool recording);

// The notice for a store that keeps nothing new; none while it works.
std::optional<std::string_view> storeNotice(const HistoryState& state);

inline constexpr std::string_view recordingOffNotice =
    "Recording is off. Showing what was recorded earlier.";

// The height of every chart card: between 88 and 160 points (× the density
// factor), sharing what the viewport leaves after the fixed parts.
double chartHeight(double viewportHeight, double densityFactor, std::size_t chartCount,
                   bool showsTopProcesses);

// The section shows while processes are or would be recorded, or something
// recorded earlier covers the window.
bool showsTopProcesses(bool recordsProcesses, bool recording, std::int64_t summaryMinutes);
bool offersProcessRecording(bool recordsProcesses, std::int64_t summaryMinutes);

std::string_view rankingTitle(ProcessRanking ranking);
// "3:05 PM–3:18 PM".
std::string windowText(const WallWindow& window, const TimeText& timeText);
// "During Throttling · 3:05 PM–3:18 PM", "Last 1 Hour", or the window alone.
std::string focusCaption(const ProcessFocus& focus, HistoryRange range, const WallWindow& window,
                         const TimeText& timeText);
// "No processes recorded here" / "No cpu use recorded here".
std::string emptyText(const ProcessWindowSummary& summary, ProcessRanking ranking);
// "13%", "0.3 W", "1.50 GB".
std::string processValueText(const ProcessHistoryEntry& entry, ProcessRanking ranking);

}  // namespace HistoryPageTexts

}  // namespace quillmere
