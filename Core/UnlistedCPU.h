#pragma once

#include <string>
#include <string_view>

// The CPU no listed process accounts for, as every explanation of a busy
// machine names it: one rule, one text. Every process /proc shows is read,
// kernel threads included, so what is left is the kernel's own work
// (interrupt handling is charged to no process); where /proc hides processes
// from the app (hidepid, a PID namespace of its own), theirs is there too;
// and processes that ended between two readings of the process table take
// their last CPU ticks with them. Those are named only when many ended, as a
// few a minute account for next to nothing.
namespace quillmere::UnlistedCPU {

// From this many ended processes per minute they may explain part of the load.
inline constexpr double manyEndedPerMinute = 30;

inline bool manyEnded(double endedPerMinute) {
    return endedPerMinute >= manyEndedPerMinute;
}

// Where that CPU is, to follow "in ": "the kernel's own work", then " or in
// processes hidden from Quillmere" when /proc hides some, then ", or in
// processes that ended between readings" when many ended.
inline std::string place(bool hidesProcesses, double endedPerMinute) {
    std::string text = "the kernel's own work";
    if (hidesProcesses) {
        text += " or in processes hidden from Quillmere";
    }
    if (manyEnded(endedPerMinute)) {
        text += ", or in processes that ended between readings";
    }
    return text;
}

}  // namespace quillmere::UnlistedCPU
