#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Duration.h"

namespace quillmere {

class SelfMonitorModel;

// The texts of the self-monitor panel, top to bottom, made from the model's
// current state: the CPU now, six figures of the app's own use (the minute's
// mean and maximum, never its minimum), one row per sampling job, and the
// warning line while a reading is unavailable. A value whose source is
// missing reads as one en dash.
struct SelfMonitorContent {
    // Number formats in the user's locale; the view supplies them, tests and
    // benchmarks use `english()`.
    struct Formats {
        // 1.0 is 100 per cent, with exactly one fractional digit.
        std::function<std::string(double)> percent;
        // A byte count in units of 1024, zero spelt out.
        std::function<std::string(std::int64_t)> bytes;
        // One fractional digit.
        std::function<std::string(double)> number;
        // Seconds and milliseconds, abbreviated, zero units left out.
        std::function<std::string(Duration)> interval;

        static Formats english();
    };

    struct Row {
        std::string label;
        std::string value;
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Timer {
        std::string metric;
        // The interval; none while the job is paused (the view shows
        // `pausedText` there, in the secondary colour).
        std::optional<std::string> interval;
        std::string subscribers;  // "×2"
        friend bool operator==(const Timer&, const Timer&) = default;
    };

    static constexpr const char* title = "Quillmere Self-Monitor";
    static constexpr const char* heading = "Quillmere CPU";
    static constexpr const char* timersHeading = "Active Timers";
    static constexpr const char* pausedText = "Paused";
    static constexpr const char* missing = "\xE2\x80\x93";  // en dash

    std::string currentCPU;
    std::vector<Row> rows;
    std::vector<Timer> timers;
    std::optional<std::string> warning;

    static SelfMonitorContent of(const SelfMonitorModel& model, const Formats& formats);

    friend bool operator==(const SelfMonitorContent&, const SelfMonitorContent&) = default;
};

}  // namespace quillmere
