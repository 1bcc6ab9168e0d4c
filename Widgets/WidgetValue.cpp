/*
 * Turns one kind of reading from a snapshot into the texts and status a widget shows. widgetValue
 * is the entry point: it returns nothing when the reading is absent or unusable, and otherwise
 * formats it through SnapshotText and grades it with the status helper for its kind. Network and
 * power are not graded and stay normal. Words taken from the file are capitalised and sanitised
 * before they are shown.
 */
#include "Widgets/WidgetValue.h"

#include <cmath>

#include "Integration/SnapshotText.h"

namespace quillmere {
namespace {

// ASCII only and independent of the locale, as are the two case helpers below.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// NaN fails every comparison and so lands on normal.
Theme::Status cpuStatus(double usage) {
    // Thresholds are tested from the highest down, so the first match is the most severe: 0.87
    // misses 0.95, meets 0.85 and gives high.
    if (usage >= 0.95) {
        return Theme::Status::critical;
    }
    if (usage >= 0.85) {
        return Theme::Status::high;
    }
    if (usage >= 0.7) {
        return Theme::Status::elevated;
    }
    return Theme::Status::normal;
}

// A low charge counts only while discharging. The limits are tested from the lowest up: 0.08 is
// above 0.05 but within 0.1, so it gives high.
Theme::Status batteryStatus(const MetricsSnapshot::Battery& battery) {
    if (battery.state != "discharging") {
        return Theme::Status::normal;
    }
    if (battery.charge <= 0.05) {
        return Theme::Status::critical;
    }
    if (battery.charge <= 0.1) {
        return Theme::Status::high;
    }
    if (battery.charge <= 0.2) {
        return Theme::Status::elevated;
    }
    return Theme::Status::normal;
}

Theme::Status memoryStatus(const std::string& pressure) {
    // A critical pressure shows as high: the memory widget never turns red.
    if (pressure == "critical") {
        return Theme::Status::high;
    }
    if (pressure == "warning") {
        return Theme::Status::elevated;
    }
    return Theme::Status::normal;
}

}  // namespace

// Raises the first character of each word and lowers the rest, so "not-charging" becomes
// "Not-Charging" and "SERIOUS" becomes "Serious".
std::string capitalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inWord = false;
    for (char c : text) {
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters. They count as part of a word
        // and pass through unchanged, so a plain letter after an accented one is not raised in
        // mid-word.
        if (isLetter(c) || (c >= '0' && c <= '9') || (static_cast<unsigned char>(c) >= 0x80)) {
            out.push_back(inWord ? lower(c) : upper(c));
            inWord = true;
        } else {
            out.push_back(c);
            inWord = false;
        }
    }
    return out;
}

// The known states have fixed wording; any other goes through capitalized.
std::string batteryStateText(std::string_view state) {
    if (state == "discharging") {
        return "On Battery";
    }
    if (state == "charging") {
        return "Charging";
    }
    if (state == "charged") {
        return "Charged";
    }
    if (state == "not-charging") {
        return "Not Charging";
    }
    // The word comes from the file: shown, it may neither break the line
    // nor reorder the text around it.
    return SnapshotText::sanitized(capitalized(state));
}

std::optional<WidgetValue> widgetValue(WidgetValueKind kind, const MetricsSnapshot& snapshot) {
    switch (kind) {
        case WidgetValueKind::cpu: {
            if (!snapshot.cpu) {
                return std::nullopt;
            }
            const auto& cpu = *snapshot.cpu;
            return WidgetValue{SnapshotText::percent(cpu.usage),
                               "User " + SnapshotText::percent(cpu.user), cpuStatus(cpu.usage)};
        }
        case WidgetValueKind::memory: {
            // Written as a negated comparison so that a NaN total is refused along with zero and
            // negative ones, before the division.
            if (!snapshot.memory || !(snapshot.memory->total > 0)) {
                return std::nullopt;
            }
            const auto& memory = *snapshot.memory;
            const double fraction = memory.used / memory.total;
            // A NaN can still arise from a NaN in used or from infinity divided by infinity.
            // Otherwise 8 used of 16 gives 0.5.
            if (std::isnan(fraction)) {
                return std::nullopt;
            }
            return WidgetValue{SnapshotText::percent(fraction),
                               "Pressure " + SnapshotText::sanitized(capitalized(memory.pressure)),
                               memoryStatus(memory.pressure)};
        }
        case WidgetValueKind::network: {
            if (!snapshot.network) {
                return std::nullopt;
            }
            // The headline figure is the download rate; the upload appears only in the caption.
            return WidgetValue{SnapshotText::rate(snapshot.network->receivedPerSecond),
                               "Upload " + SnapshotText::rate(snapshot.network->sentPerSecond),
                               Theme::Status::normal};
        }
        case WidgetValueKind::power: {
            // A GPU reading alone is not enough: there must be a system or a CPU figure.
            if (!snapshot.power || (!snapshot.power->system && !snapshot.power->cpu)) {
                return std::nullopt;
            }
            const auto& power = *snapshot.power;
            // The system figure wins when present. Past this branch the guard above guarantees a
            // CPU figure, so 6 W with a GPU at 4 W shows 10 W, and 6 W when the GPU is absent.
            if (power.system) {
                return WidgetValue{SnapshotText::watts(*power.system), "System Power",
                                   Theme::Status::normal};
            }
            // The Neural Engine is left out of the chip's sum.
            return WidgetValue{SnapshotText::watts(*power.cpu + power.gpu.value_or(0)),
                               "Chip Power", Theme::Status::normal};
        }
        case WidgetValueKind::battery: {
            if (!snapshot.battery) {
                return std::nullopt;
            }
            const auto& battery = *snapshot.battery;
            return WidgetValue{SnapshotText::percent(battery.charge),
                               batteryStateText(battery.state), batteryStatus(battery)};
        }
    }
    // Reached only by a kind outside the enumeration.
    return std::nullopt;
}

}  // namespace quillmere
